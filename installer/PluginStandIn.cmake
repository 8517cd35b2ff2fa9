# Writes the file that stands in for the plug-in library while the library
# itself is not part of the build: bytes of every value, over more than one
# copy chunk, so that the installer's copy is exercised as with the real one.
string(REPEAT "FNForMsExcel stand-in " 24000 text)
file(WRITE "${OUT}" "${text}")

/*
 * Turns the program's argument list into a HostCommandLine and checks that its options fit
 * together. ParseHostCommandLine walks the arguments once and sorts each into a file or an option.
 * An option that takes a value pulls the next argument through TakeValue, and Consistent then
 * rejects options given without the one they depend on. IsLanguageName is public, so a language
 * read from the command line or from elsewhere can pass the same test. On any failure the caller
 * gets nothing and a one-line error.
 */
#include "HostCommandLine.h"

#include <cctype>

namespace host {

namespace {

// The value after an option, taken from the next argument.
bool TakeValue(const std::vector<std::string>& arguments, std::size_t& index,
               std::string& value, std::string& error) {
  // Precondition: index names the option itself. When "--language" is the last argument there is
  // no value, and the error reads "--language needs a value". Otherwise index moves onto the
  // value, so the caller's loop skips it.
  if (index + 1 >= arguments.size()) {
    error = arguments[index] + " needs a value";
    return false;
  }
  value = arguments[++index];
  return true;
}

bool IsLanguageCharacter(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  // Every byte from 0x80 up passes, so UTF-8 names are accepted. The cast to unsigned char keeps
  // std::isalnum's argument in its defined range.
  return std::isalnum(byte) != 0 || ch == '_' || ch == '-' || ch == '.' || byte >= 0x80;
}

// Options that only make sense together.
bool Consistent(const HostCommandLine& line, std::string& error) {
  // runPlugin is optional, so this only asks whether a title was given at all; even an empty title
  // from "--run-plugin """ counts.
  if (line.unattended && !line.runPlugin) {
    error = "--unattended needs --run-plugin";
    return false;
  }
  if (!line.screenshotFolder.empty() && !line.unattended) {
    error = "--screenshots needs --unattended";
    return false;
  }
  if (line.registerHost && (line.runPlugin || !line.files.empty())) {
    error = "--register takes no files and no plug-in";
    return false;
  }
  return true;
}

}  // namespace

bool IsLanguageName(std::string_view name) {
  // Besides the character test, a leading "." and any ".." are refused. So "de_DE" passes while
  // ".x" and "a..b" fail; "/" and "\" never pass the character test.
  if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos) return false;
  for (const char ch : name) {
    if (!IsLanguageCharacter(ch)) return false;
  }
  return true;
}

std::optional<HostCommandLine> ParseHostCommandLine(const std::vector<std::string>& arguments,
                                                    std::string& error) {
  HostCommandLine line;
  bool optionsEnded = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // An argument is a file once "--" was seen, and also when it is empty, is a lone "-" or does
    // not start with "-". So after "--" even "--help" is listed as a file.
    if (optionsEnded || argument.empty() || argument.front() != '-' || argument == "-") {
      line.files.push_back(argument);
      continue;
    }
    std::string value;
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--unattended") {
      line.unattended = true;
    } else if (argument == "--register") {
      line.registerHost = true;
    } else if (argument == "--language") {
      if (!TakeValue(arguments, index, value, error)) return std::nullopt;
      // An empty name asks for the plug-ins' own texts.
      if (!value.empty() && !IsLanguageName(value)) {
        error = "not a language name: " + value;
        return std::nullopt;
      }
      line.language = value;
    } else if (argument == "--settings") {
      // The value is taken as it stands, so "--settings --help" names a settings file called
      // "--help". A repeated option overwrites its earlier value.
      if (!TakeValue(arguments, index, line.settingsFile, error)) return std::nullopt;
    } else if (argument == "--run-plugin") {
      if (!TakeValue(arguments, index, value, error)) return std::nullopt;
      line.runPlugin = value;
    } else if (argument == "--screenshots") {
      if (!TakeValue(arguments, index, line.screenshotFolder, error)) return std::nullopt;
    } else {
      error = "unknown option " + argument;
      return std::nullopt;
    }
  }
  if (!Consistent(line, error)) return std::nullopt;
  return line;
}

std::string HostUsage() {
  return "usage: orvanta [OPTION...] [FILE...]\n"
         "  Lists the files and offers the plug-ins of its folder, and those\n"
         "  installed, in its Plugins menu.\n"
         "\n"
         "  --language NAME     the language handed to the plug-ins (saved setting otherwise)\n"
         "  --settings FILE     the settings file (default: Orvanta/ovt.ini in the\n"
         "                      user's configuration folder)\n"
         "  --run-plugin TITLE  starts the plug-in of that title on the files at once\n"
         "  --unattended        with --run-plugin: presses Start, closes the plug-in\n"
         "                      when its run has ended, prints one line per file, exits\n"
         "  --screenshots DIR   with --unattended: saves pictures of the plug-in's\n"
         "                      window during the run and of this window at the end\n"
         "  --register          writes the host's installation entries into the\n"
         "                      registry (what its installer would), then exits\n"
         "\n"
         "exit codes: 0 every file got a result; 2 bad command line; 3 no such\n"
         "plug-in; 4 the plug-in did not start its run; 5 the translation table\n"
         "failed its check; 6 the run ended before every file got a result;\n"
         "7 the registration failed\n";
}

}  // namespace host

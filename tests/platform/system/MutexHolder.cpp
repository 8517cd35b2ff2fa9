// The other process of the mutex tests.
//   mutex_holder create NAME   creates the mutex, prints "<last error> <valid>",
//                              and holds it until its standard input closes
//   mutex_holder open NAME     opens it, prints the same and ends
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "system/LastError.h"
#include "system/Mutex.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool create = std::strcmp(argv[1], "create") == 0;
  win::MutexHandle mutex = create ? win::CreateMutex(argv[2]) : win::OpenMutex(argv[2]);
  std::cout << win::GetLastError() << ' ' << (mutex.IsValid() ? 1 : 0) << std::endl;
  if (create) {
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
  }
  return 0;
}

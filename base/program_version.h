#pragma once
// The program's version number, as the build gives it (the project's version in CMakeLists.txt).

/// "1.0.0": what "lunvera --version" prints and the version log names.
const char* programVersion();

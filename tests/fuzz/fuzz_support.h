#pragma once
// Shared pieces of the fuzz targets: a Qt core application, a silent dialog seam and a scratch
// folder, set up once per process.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Sets up the process once; every target calls it from LLVMFuzzerInitialize.
void fuzz_init();
// Writes the bytes to `name` in the process's scratch folder and returns its path.
QString fuzz_file(const QString& name, const uint8_t* data, size_t size);
QString fuzz_path(const QString& name);
// Stops the process the way libFuzzer reports a finding, with a reason on stderr.
[[noreturn]] void fuzz_fail(const char* what);
#define FUZZ_CHECK(condition) \
    do { if (!(condition)) fuzz_fail(#condition); } while (0)

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

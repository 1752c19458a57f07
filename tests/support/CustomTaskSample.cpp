// A library for the custom task tests: its one function appends a line to the file
// named by $NCT_SAMPLE_FILE, so that a test sees that it was called.

#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void nct_sample_touch()
{
    const char *path = std::getenv("NCT_SAMPLE_FILE");
    if (!path)
        return;
    if (std::FILE *file = std::fopen(path, "a")) {
        std::fputs("touched\n", file);
        std::fclose(file);
    }
}

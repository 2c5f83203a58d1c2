// Writes four LC-MS runs of one small synthetic experiment as mzXML into a folder: three
// controls and one treated run, the same peptides eluting a little earlier or later in each,
// with some of them up or down in the treated run. They are the data of the user guide.

#include "SyntheticLcms.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try
    {
        const std::string folder = std::filesystem::absolute(argv[1]).lexically_normal().string();
        const struct
        {
            const char* name;
            SyntheticLcms::Twin twin;
        } runs[] = {
            {"ctrlA.mzXML", {101, 0.0, 6.0, 0.0, {1.0, 0.9, 1.1}}},
            {"ctrlB.mzXML", {102, 12.0, 18.0, 0.4, {1.1, 1.0, 0.9, 1.05}}},
            {"ctrlC.mzXML", {103, -10.0, 12.0, 1.1, {0.95, 1.1, 1.0}}},
            {"treatD.mzXML", {104, 20.0, 25.0, 2.0, {1.0, 4.0, 1.0, 0.25, 1.1, 1.0, 3.0}}},
        };
        for (const auto& run : runs)
        {
            const SyntheticLcms written(SyntheticLcms::kSmall, folder, run.name, run.twin);
            std::printf("%s\n", written.GetPath().c_str());
        }
        // Each run wrote its truth table under the same name: it is not sample data.
        std::filesystem::remove(folder + "/features-truth.tsv");
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

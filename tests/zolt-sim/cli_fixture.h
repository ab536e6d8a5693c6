#pragma once
// A temporary folder and zolt-sim's commands run in-process on it, for the
// tests that read back what the commands wrote.

#include "cli.h"

#include "jpeg_samples.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::testing_support {

struct CliFolder : ::testing::Test {
    QTemporaryDir dir;
    std::ostringstream out, err;

    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    int cli(std::vector<std::string> args)
    {
        out.str("");
        err.str("");
        return zolt::cli::run_cli(args, out, err);
    }
    // A background of one colour, written as a JPEG file.
    std::string picture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        const auto bytes = one_colour_jpeg(w, h, r, g, b);
        EXPECT_FALSE(bytes.empty());
        std::ofstream(path("bg.jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path("bg.jpg");
    }
};

}  // namespace zolt::testing_support

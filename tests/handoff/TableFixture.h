#pragma once
// A temporary folder for fixture tables made with our writer, removed after the test.
#include "AdtWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace tavelo::adt::test {

class TableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static const unsigned run = std::random_device{}();
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("tavelo-adt-" + std::to_string(run) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string Dir() const { return dir_.string(); }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Writes the table as "Servicos.tmp" and its memo file, if any, as "Servicos.adm".
    void WriteTable(const TableWriter& writer, const std::string& name = "Servicos.tmp") const {
        writer.Write(PathOf(name));
    }

    std::filesystem::path dir_;
};

}  // namespace tavelo::adt::test

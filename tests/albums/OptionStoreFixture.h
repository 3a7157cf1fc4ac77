// Tests that use the settings store: each test points the user hive (and with it the password
// key file) into a fresh folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace optiontest {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/albarix-options-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        PointHiveAt(dir_ + "/registry-user.reg");
    }
    void TearDown() override
    {
        ::unsetenv("ALBARIX_REGISTRY_USER");
        std::filesystem::remove_all(dir_);
    }

    void PointHiveAt(const std::string& path)
    {
        hive_ = path;
        ::setenv("ALBARIX_REGISTRY_USER", hive_.c_str(), 1);
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void WriteFile(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string dir_;
    std::string hive_;
};

} // namespace optiontest

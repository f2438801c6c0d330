// Helpers of the client's tests: a scratch folder made the current folder
// for one test (the client keeps its files in its current folder), and a set
// of settings with every field filled.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include "prefs.h"

inline ClientSettings FilledSettings()
{
    ClientSettings s;
    s.autoConnect = 1;
    s.connectionMode = 1;
    s.soundUse = 1;
    s.soundPattern = 1;
    s.passwordUse = 1;
    s.password = "geHeim";
    s.question = "Wie hei\xdft dein Hund?";
    s.answer = "Bello";
    s.nick = "Anna Lena";
    s.serverId = "SERVER1";
    s.reportedServer = "SERVER1";
    s.reportedPort = "6571";
    s.reportedIp = "192.168.0.10";
    return s;
}

// Every field, for comparing two sets of settings at once.
inline auto SettingsFields(const ClientSettings& s)
{
    return std::tie(s.autoConnect, s.connectionMode, s.soundUse, s.soundPattern, s.passwordUse, s.password, s.question,
                    s.answer, s.nick, s.serverId, s.reportedServer, s.reportedPort, s.reportedIp, s.firstStart);
}

class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("parlin-client-" + std::string(info->test_suite_name()) + "-" + info->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    static std::string ReadFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

// A scratch folder per test and whole-file helpers for the format tests.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ScratchDir {
public:
    ScratchDir()
    {
        static std::atomic<int> serial{0};
        auto base = std::filesystem::temp_directory_path();
        // Test programs running side by side share the temporary folder and
        // can pick the same name: a name another one made (or made and
        // removed again while this one looked) is passed over.
        for (int i = 0;; ++i) {
            dir_ = base / ("parlin-fmt-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(serial++) + "-" +
                           std::to_string(i));
            std::error_code ec;
            if (std::filesystem::create_directory(dir_, ec)) break;
            if (i == 1000) throw std::filesystem::filesystem_error("no scratch folder", dir_, ec);
        }
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// n bytes of a fixed pseudo-random sequence: data that does not compress.
inline std::string Noise(std::size_t n, std::uint32_t seed)
{
    std::string s(n, '\0');
    for (auto& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

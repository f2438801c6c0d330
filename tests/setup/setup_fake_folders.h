// A SetupIo whose special folders and registry values come from tables, for
// the tests of the path and settings rules.
#pragma once
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "setup_io.h"

struct FakeFolders {
    std::map<int, std::string> folders = {
        {-6, "C:\\PF\\"}, {-3, "C:\\WIN\\"},    {-2, "C:\\WIN\\SYS\\"}, {43, "C:\\PF\\Common\\"}, {26, "C:\\AD\\"},
        {7, "C:\\SU\\"},  {-5, "C:\\AD\\QL\\"}, {5, "C:\\DOC\\"},       {20, "C:\\WIN\\Fonts\\"},
    };  // -7 (no program registered) is missing: ""
    // (root, key, name) -> value
    std::map<std::tuple<uint32_t, std::string, std::string>, std::string> registry;
    std::vector<std::tuple<uint32_t, std::string, std::string>> registryReads;

    SetupIo Io()
    {
        SetupIo io;
        io.context = this;
        io.specialFolder = [](void* context, int code) {
            auto& self = *static_cast<FakeFolders*>(context);
            auto it = self.folders.find(code);
            return it == self.folders.end() ? std::string() : it->second;
        };
        io.regReadString = [](void* context, uint32_t root, const std::string& key, const std::string& name) {
            auto& self = *static_cast<FakeFolders*>(context);
            self.registryReads.emplace_back(root, key, name);
            auto it = self.registry.find({root, key, name});
            return it == self.registry.end() ? std::string() : it->second;
        };
        return io;
    }
};

// A fake installed program for the uninstaller's native tests: the
// uninstaller in C:\Prog\, its program prog.exe present, the English texts.
#pragma once
#include <string>
#include <vector>

#include "../setup/fake_setup_io.h"
#include "uninstaller.h"

struct UninstallFixture {
    FakeSetupIo fake;
    SetupIo io;
    UninstallState state;

    explicit UninstallFixture(const std::string& programFile = "C:\\Prog\\Uninstall.exe")
    {
        io = fake.Io();
        SetUninstallerPath(state, programFile);
        for (int i = 0; i < kRecordLanguageKeys; ++i) state.record.language[i] = UninstallTextDefault(i);
        state.record.progExe = "prog.exe";
        state.record.progName = "Tool";
        BuildUninstallTexts(state);
        fake.files.insert(state.folder + "prog.exe");
        fake.specialFolders[-2] = "C:\\windows\\system32\\";
        fake.specialFolders[2] = "C:\\Menu\\";  // the user's Programs menu
    }

    // The uninstall entry as the installer wrote it for this folder.
    void SeedUninstallEntry(const std::string& name, const std::string& command)
    {
        const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
        fake.registry[FakeSetupIo::Key(0x80000002u, key, "DisplayName")] = "Tool";
        fake.registry[FakeSetupIo::Key(0x80000002u, key, "UninstallString")] = command;
    }

    std::vector<std::string> Removals() const
    {
        return fake.Only({"status", "delete", "regdel", "start", "rmdir", "box", "script", "batch"});
    }
};

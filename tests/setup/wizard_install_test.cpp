// The wizard's install sequence against a recording SetupIo, a recording
// install page and recording steps: the log lines, the order of the steps,
// the tool key and the page at the end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../common/scratch.h"
#include "fake_setup_io.h"
#include "install_sequence.h"
#include "installer.h"
#include "pref.h"

namespace {

// The install page: control texts, check boxes, visibility and the log.
struct FakePage {
    std::map<int, std::string> texts;
    std::map<int, int> checks;
    std::map<int, int> shown;
    std::vector<std::string> log;
    std::vector<std::string>* calls = nullptr;  // shared with the fake SetupIo
    int drains = 0;

    InstallPageUi Ui()
    {
        InstallPageUi ui;
        ui.context = this;
        ui.show = [](void* c, int id, int v) {
            Self(c)->shown[id] = v;
            Self(c)->calls->push_back("show " + std::to_string(id) + "=" + std::to_string(v));
        };
        ui.setText = [](void* c, int id, const std::string& t) { Self(c)->texts[id] = t; };
        ui.text = [](void* c, int id) { return Self(c)->texts[id]; };
        ui.checked = [](void* c, int id) { return Self(c)->checks[id]; };
        ui.setChecked = [](void* c, int id, int v) { Self(c)->checks[id] = v; };
        ui.appendLog = [](void* c, const std::string& line) { Self(c)->log.push_back(line); };
        ui.setLogLine = [](void* c, int i, const std::string& line) { Self(c)->log.at(static_cast<size_t>(i)) = line; };
        ui.drain = [](void* c) {
            ++Self(c)->drains;
            Self(c)->calls->push_back("drain");
        };
        ui.progress = [](void* c, int p) { Self(c)->calls->push_back("progress " + std::to_string(p)); };
        return ui;
    }
    static FakePage* Self(void* c) { return static_cast<FakePage*>(c); }
};

std::vector<std::string>* g_calls = nullptr;

InstallSteps RecordingSteps()
{
    InstallSteps s;
    s.installProgramFiles = [](InstallState& st, const SetupIo&, InstallProgress progress, void* ctx) {
        g_calls->push_back("files " + st.installDir);
        progress(ctx, 100);
        return 1;
    };
    s.writeUninstallEntry = [](InstallState&, const SetupIo&, const std::string& link, const std::string& name,
                               const std::string& publisher, const std::string& web, const std::string& contact,
                               const std::string& icon, const std::string& command) {
        g_calls->push_back("entry " + link + "|" + name + "|" + publisher + "|" + web + "|" + contact + "|" + icon +
                           "|" + command);
        return 0;
    };
    s.createStartMenuEntries = [](InstallState& st, const SetupIo&, const std::string& folder) {
        g_calls->push_back("startmenu " + folder);
        st.startMenuDir = "P:\\" + folder;
        return 0;
    };
    s.runUserTasks = [](InstallState&, const SetupIo&) {
        g_calls->push_back("tasks");
        return 0;
    };
    s.writeUninstallRecord = [](InstallState&, const SetupIo&) {
        g_calls->push_back("record");
        return 0;
    };
    s.runSetupScript = [](const InstallState&, const SetupIo&, const std::string& path) {
        g_calls->push_back("script " + path);
        return 1;
    };
    return s;
}

struct SequenceRun {
    ScratchDir dir;
    FakeSetupIo fake;
    FakePage page;
    InstallState state;
    InstallSteps steps = RecordingSteps();

    explicit SequenceRun(const std::string& ini)
    {
        PrefStart();
        g_calls = &fake.calls;
        page.calls = &fake.calls;
        state.setupFolder = dir.Path("");
        state.setupIni = state.setupFolder + "setup.ini";
        WriteWholeFile(state.setupIni, ini);
        SetSetupTextDefaults(state.texts, "Tool", "1.0");
        for (int i = 1; i < kSetupTextSlots; ++i) state.texts.slot[i] = "T" + std::to_string(i);
        state.titel = "Tool";
        state.version = "1.0";
        state.progExe = "Tool.exe";
        state.guid = "{G}";
        state.settings.progLink = "stale";
        state.settings.startMenu = 1;
        state.settings.startProg = 1;
        state.settings.web = "http://w/";
        page.texts[kCtlInstallFolder] = "C:\\Apps\\Tool";
        page.texts[kCtlStartMenuFolder] = "Company\\Tool";
        page.checks[kCtlDesktop] = 1;
        fake.specialFolders[0] = "D:\\Desk\\";
    }
    ~SequenceRun() { PrefEnd(); }

    void Go() { RunInstallSequence(state, fake.Io(), steps, page.Ui()); }
};

TEST(InstallSequence, FullInstallLogStepsAndToolKey)
{
    SequenceRun r("[Info]\nDate = 2007-04-09\nAuthor = Ann\nEMail = ann@x\n[StartMenue]\nProgLink = Tool Link\n");
    r.Go();
    EXPECT_EQ(r.page.log, (std::vector<std::string>{"Tool  -  Version 1.0   (2007-04-09)", "\xA9 Ann   ( ann@x )", "",
                                                    "T3   -->   *** T9 ***", "", "T7", "T4", "T5", "T8"}));
    const auto steps =
        r.fake.Only({"env", "files", "entry", "link", "startmenu", "regwrite", "tasks", "record", "script", "exists"});
    const std::string key = "80000001|SOFTWARE\\Ambrisk\\{G}|";
    EXPECT_EQ(
        steps,
        (std::vector<std::string>{
            "env InstallDir=C:\\Apps\\Tool\\",
            "files C:\\Apps\\Tool\\",
            "entry Tool Link|Tool  1.0|Ann|http://w/|ann@x|C:\\Apps\\Tool\\Tool.exe|C:\\Apps\\Tool\\uninstall.exe",
            "link D:\\Desk\\Tool Link.lnk -> C:\\Apps\\Tool\\Tool.exe in C:\\Apps\\Tool\\ args  show 1 "
            "desc  hotkey 0 icon |,0",
            "startmenu Company\\Tool\\",
            "regwrite " + key + "InstallDir=C:\\Apps\\Tool\\",
            "regwrite " + key + "StartMenu=Company\\Tool",
            "regwrite " + key + "DesktopIcon=1",
            "tasks",
            "record",
        }));
    EXPECT_EQ(r.state.desktopLink, "D:\\Desk\\Tool Link.lnk");
    EXPECT_EQ(r.state.author, "Ann");
    // The page at the end: prompt, Back, Install, Cancel and the progress
    // bar hidden; status T35; start box shown with StartProg's state; Finish.
    EXPECT_EQ(r.page.texts[kCtlStatus], "T35");
    for (int id : {kCtlPrompt, kCtlBack, kCtlInstall, kCtlCancel, kCtlProgress}) EXPECT_EQ(r.page.shown[id], 0) << id;
    for (int id : {kCtlStatus, kCtlLog, kCtlStartProgram, kCtlFinish}) EXPECT_EQ(r.page.shown[id], 1) << id;
    EXPECT_EQ(r.page.checks[kCtlStartProgram], 1);
    EXPECT_GE(r.page.drains, 6);
}

// The user tasks, the record and the setup script can block for seconds:
// input made meanwhile is drained once Cancel is hidden, just before Finish
// shows in its place (else a click on Cancel could act as Finish). Finish
// shows last and nothing drains after it: a click on Finish (or a close)
// made as soon as it shows is kept.
TEST(InstallSequence, LastDrainBetweenCancelAndFinish)
{
    SequenceRun r("[Info]\n");
    r.state.settings.scriptFile = "setup.vbs";
    r.fake.files.insert(r.state.setupFolder + "setup.vbs");
    r.Go();
    const auto steps = r.fake.Only({"tasks", "record", "script", "drain", "show 7", "show 9"});
    const std::vector<std::string> tail = {"tasks",    "record", "script " + r.state.setupFolder + "setup.vbs",
                                           "show 7=0", "drain",  "show 9=1"};
    ASSERT_GE(steps.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(steps.end() - static_cast<std::ptrdiff_t>(tail.size()), steps.end()), tail);
    EXPECT_EQ(r.fake.calls.back(), "show 9=1");
}

// Without a desktop folder the wizard makes no desktop link (nor one in its
// current folder), as the quiet install; the tool key keeps the choice.
TEST(InstallSequence, NoDesktopFolderNoDesktopLink)
{
    SequenceRun r("[Info]\n");
    r.fake.specialFolders.erase(0);
    r.Go();
    EXPECT_EQ(r.fake.Only({"link"}), std::vector<std::string>{});
    EXPECT_EQ(r.state.desktopLink, "");
    EXPECT_EQ(r.page.log, (std::vector<std::string>{"Tool  -  Version 1.0", "", "", "T3   -->   *** T9 ***", "", "T7",
                                                    "T5", "T8"}));
    EXPECT_EQ(r.fake.registry["80000001|SOFTWARE\\Ambrisk\\{G}|DesktopIcon"], "1");
}

TEST(InstallSequence, AuthorLineVariantsAndDefaultLinkName)
{
    const struct {
        const char* ini;
        const char* title;
        const char* author;
    } cases[] = {
        {"[Info]\n", "Tool  -  Version 1.0", ""},
        {"[Info]\nEMail = a@b\n", "Tool  -  Version 1.0", "   ( a@b )"},
        {"[Info]\nAuthor = Bob\n", "Tool  -  Version 1.0", "\xA9 Bob"},
    };
    for (const auto& c : cases) {
        SequenceRun r(c.ini);
        r.Go();
        ASSERT_GE(r.page.log.size(), 2u);
        EXPECT_EQ(r.page.log[0], c.title);
        EXPECT_EQ(r.page.log[1], c.author);
        EXPECT_EQ(r.state.settings.progLink, "Tool");  // Titel without a ProgLink key
    }
}

TEST(InstallSequence, NothingOptionalGivesTheShortLog)
{
    SequenceRun r("[Info]\n");
    r.state.version = "";
    r.state.guid = "";
    r.state.settings.noUninstall = 1;
    r.state.progExe = "Tool.cmd";
    r.page.checks[kCtlDesktop] = 0;
    r.page.checks[kCtlNoStartMenu] = 1;
    r.Go();
    EXPECT_EQ(r.page.log, (std::vector<std::string>{"Tool", "", "", "T3   -->   *** T9 ***", "", "T8"}));
    EXPECT_EQ(r.fake.Only({"entry", "link", "startmenu", "regwrite", "record"}), std::vector<std::string>{});
    EXPECT_EQ(r.state.settings.startMenu, 0);
    EXPECT_EQ(r.page.shown.count(kCtlStartProgram) ? r.page.shown[kCtlStartProgram] : 0, 0);  // not an .exe
    EXPECT_EQ(r.page.shown[kCtlFinish], 1);
}

TEST(InstallSequence, ScriptRunsOnlyWhenItsFileHasContent)
{
    for (bool present : {false, true}) {
        SequenceRun r("[Info]\n");
        r.state.settings.scriptFile = "setup.vbs";
        if (present) r.fake.files.insert(r.state.setupFolder + "setup.vbs");
        r.Go();
        const auto calls = r.fake.Only({"record", "script"});
        std::vector<std::string> want = {"record"};
        if (present) want.push_back("script " + r.state.setupFolder + "setup.vbs");
        EXPECT_EQ(calls, want);
    }
}

// The one list of steps, walked as the wizard and as the quiet install walk
// it: the same steps in the same order; only the wizard writes the tool key
// and tests the setup script for content, and the run without a window (the
// page that does nothing) leaves the log alone.
TEST(InstallSequence, BothRunsWalkTheSameSteps)
{
    const struct {
        bool wizard;
        std::vector<std::string> calls;
    } cases[] = {
        {true,
         {"files C:\\Apps\\Tool\\", "entry Tool|Tool  1.0||||C:\\Apps\\Tool\\Tool.exe|C:\\Apps\\Tool\\uninstall.exe",
          "startmenu Company\\Tool\\", "regwrite 80000001|SOFTWARE\\Ambrisk\\{G}|InstallDir=C:\\Apps\\Tool\\",
          "regwrite 80000001|SOFTWARE\\Ambrisk\\{G}|StartMenu=Company\\Tool",
          "regwrite 80000001|SOFTWARE\\Ambrisk\\{G}|DesktopIcon=0", "tasks", "record"}},
        {false,
         {"files C:\\Apps\\Tool\\", "entry Tool|Tool  1.0||||C:\\Apps\\Tool\\Tool.exe|C:\\Apps\\Tool\\uninstall.exe",
          "startmenu Company\\Tool\\", "tasks", "record", "script S\\setup.vbs"}},
    };
    for (const auto& c : cases) {
        SequenceRun r("[Info]\n");
        r.state.installDir = "C:\\Apps\\Tool\\";
        r.state.setupFolder = "S\\";
        r.state.settings.progLink = "Tool";
        r.state.settings.web = "";
        r.state.settings.scriptFile = "setup.vbs";  // no such file
        r.page.log = {"title", "author", ""};       // as the wizard leaves it before the steps
        const SetupIo io = r.fake.Io();
        InstallRun run(r.state, io, r.steps, c.wizard ? r.page.Ui() : InstallPageUi());
        run.startMenuField = "Company\\Tool";
        run.startMenuFolder = "Company\\Tool\\";
        run.writeToolKey = run.scriptNeedsContent = c.wizard;
        RunInstallSteps(run);
        EXPECT_EQ(r.fake.Only({"files", "entry", "link", "startmenu", "regwrite", "tasks", "record", "script"}),
                  c.calls)
            << c.wizard;
        const std::vector<std::string> log =
            c.wizard ? std::vector<std::string>{"title", "author", "", "T3   -->   *** T9 ***", "", "T7", "T5", "T8"}
                     : std::vector<std::string>{"title", "author", ""};
        EXPECT_EQ(r.page.log, log) << c.wizard;
    }
}

TEST(InstallSequence, RefusedInstallFolderStopsBeforeAnything)
{
    SequenceRun r("[Info]\n");
    r.page.texts[kCtlInstallFolder] = "";
    EXPECT_EQ(InstallFolderAccepted(r.state, r.fake.Io(), r.steps, r.page.Ui()), 1);  // no check: accepted
    r.steps.checkInstallFolder = [](InstallState&, const SetupIo&, const std::string& folder) {
        g_calls->push_back("check " + folder);
        return 0;
    };
    EXPECT_EQ(InstallFolderAccepted(r.state, r.fake.Io(), r.steps, r.page.Ui()), 0);
    EXPECT_EQ(r.fake.calls, std::vector<std::string>{"check \\"});
}

}  // namespace

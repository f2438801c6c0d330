// The numbers of the wizard's controls (window 1) and of the start-menu
// chooser's (window 2): what the wizard creates, the install sequence reads
// and changes, and tests drive.
#pragma once

enum WizardControl : int {
    // The page header: a white panel with the page's title, its subtitle and
    // the package's icon.
    kCtlHeader = 1,
    kCtlHeaderSubtitle = 2,
    kCtlHeaderIcon = 3,
    kCtlHeaderTitle = 17,
    // Below the pages: the package's web address, and the buttons.
    kCtlWebLink = 4,
    kCtlBack = 5,
    kCtlNext = 6,
    kCtlCancel = 7,
    kCtlInstall = 8,
    kCtlFinish = 9,
    // The welcome page and the splash image beside it (and beside the
    // install page).
    kCtlWelcomePage = 26,
    kCtlWelcomeTitle = 27,
    kCtlWelcomeText = 28,
    kCtlWelcomeNote = 29,
    kCtlSplash = 30,
    // The licence page.
    kCtlLicencePage = 12,
    kCtlLicenceText = 13,
    kCtlAccept = 14,
    kCtlDecline = 15,
    // The settings page.
    kCtlSettingsPage = 16,
    kCtlInstallFolderLabel = 18,
    kCtlInstallFolder = 19,
    kCtlChangeInstallFolder = 20,
    kCtlStartMenuLabel = 21,
    kCtlStartMenuFolder = 22,
    kCtlChangeStartMenu = 23,
    kCtlNoStartMenu = 24,
    kCtlDesktop = 25,
    // The information page.
    kCtlInformationPage = 10,
    kCtlInformationText = 11,
    // The install page.
    kCtlInstallPage = 31,
    kCtlInstallTitle = 32,
    kCtlPrompt = 33,
    kCtlStatus = 34,
    kCtlLog = 35,
    kCtlStartProgram = 36,
    kCtlProgress = 37,
    // The start-menu chooser: its folder tree and its Apply button.
    kCtlChooserTree = 38,
    kCtlChooserApply = 39,
};

// The wizard's control numbers run below this.
constexpr int kWizardControlCount = 40;

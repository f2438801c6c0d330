// The slots of the installer's text table (SetupTexts in setup/texts.h),
// named after what each holds. The uninstall record copies some of them for
// the uninstaller, so the names live where both programs see them. Slots 1,
// 6 and 31 hold nothing; slot 17 has no default text.
#pragma once

enum SetupText : int {
    // The install log's lines, the disk space, the start-menu links' names.
    kTextDiskSpace = 2,
    kTextCopyProgramFiles = 3,
    kTextCreateDesktopIcon = 4,
    kTextCreateStartMenuLinks = 5,
    kTextCreateUninstallEntry = 7,
    kTextCreateMoreLinks = 8,
    kTextCompleted = 9,
    kTextHelpLink = 10,
    kTextHomepageLink = 11,
    kTextUninstallLink = 12,
    // The welcome page.
    kTextWelcomeTitle = 13,
    kTextWelcomeMessage = 14,
    kTextWelcomeNext = 15,
    kTextWelcomeCloseOthers = 16,
    kTextWelcomeNote = 17,
    // The licence page.
    kTextLicenceTitle = 18,
    kTextLicenceMessage = 19,
    kTextAccept = 20,
    kTextDecline = 21,
    // The settings page.
    kTextSettingsTitle = 22,
    kTextSettingsMessage = 23,
    kTextInstallFolderLabel = 24,
    kTextStartMenuLabel = 25,
    kTextNoStartMenu = 26,
    kTextDesktopIcon = 27,
    // The information page.
    kTextInformationTitle = 28,
    kTextInformationMessage = 29,
    // The install page.
    kTextInstallTitle = 30,
    kTextInstallPrompt = 32,
    kTextInstallStatus = 33,
    kTextStartProgram = 34,
    kTextInstallDone = 35,
    // Message boxes and the folder windows' titles.
    kTextStartMenuErrorTitle = 36,
    kTextStartMenuError = 37,
    kTextBrowseTitle = 38,
    kTextChooserTitle = 39,
    kTextWarningTitle = 40,
    kTextCloseProgram = 41,
    kTextThenPressOk = 42,
    kTextAssociateTitle = 43,
    kTextAssociateQuestion = 44,
    kTextCopyErrorTitle = 45,
    kTextCopyError = 46,
    kTextLoginErrorTitle = 47,
    kTextLoginError = 48,
    // The file-version window.
    kTextVersionWindow = 49,
    kTextVersionFrameOld = 50,
    kTextVersionFrameNew = 51,
    kTextVersionQuestion = 52,
    kTextVersionLabel = 53,
    kTextLanguageLabel = 54,
    kTextDescriptionLabel = 55,
    kTextNotAvailable = 56,
    // The login window.
    kTextLoginWindow = 57,
    kTextUserLabel = 58,
    kTextPasswordLabel = 59,
    // Buttons.
    kTextLoginButton = 60,
    kTextNextButton = 61,
    kTextBackButton = 62,
    kTextApplyButton = 63,
    kTextCancelButton = 64,
    kTextChangeButton = 65,
    kTextInstallButton = 66,
    kTextFinishButton = 67,
    kTextYesButton = 68,
    kTextNoButton = 69,
    // The uninstaller's window, kept in the uninstall record.
    kTextUninstallerTitle = 70,
    kTextUninstallerMessage = 71,
    kTextUninstallerVersion = 72,
    kTextUninstallerInfo = 73,
    kTextUninstallerDeleteAll = 74,
    kTextUninstallerError = 75,
    kTextUninstallerStatus = 76,
    kTextUninstallerOk = 77,
    kTextUninstallerCancel = 78,
    kTextUninstallerReady = 79,
};

// The table's size: slot 0 exists and is not used.
constexpr int kSetupTextSlots = 80;

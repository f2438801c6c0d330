// Numbered windows and controls of the chat client, the window events that
// the client's loops take, keyboard shortcuts and the message boxes.
//
// Numbers: windows 0..6 (look.h), controls 0..kMaxControl in one number
// space over all windows. The Win32 control ID of control n is
// kControlIdBase + n (1000 + n), so GetDlgItem(parent, 1000 + n) finds it;
// the status bar of a window has the ID kStatusBarId and no number.
// Creating a window or control under a number in use closes the old one.
//
// Window events: every client window reports to one queue. A control event
// names its control number (a click, a change of check state or selection, a
// focus change); a menu event names a shortcut's item number; a close event
// names the window whose close box was used (the window stays open: the
// loop that takes the event decides). Module state: one GuiState.
#pragma once
#include <cstdint>
#include <string>

#include "look.h"

constexpr int kControlIdBase = 1000;
constexpr int kStatusBarId = 999;

enum WindowEventKind { kNoEvent = 0, kControlEvent = 1, kMenuEvent = 2, kCloseEvent = 3 };
struct WindowEvent {
    int kind;    // WindowEventKind
    int number;  // control, menu item or window number
};

// Start: register the window classes, load the rich edit library, init the
// common controls. Returns 1, or 0 when the classes cannot be registered.
int GuiStart();
// End: close every window, drop queued events.
void GuiEnd();

// ---- Events --------------------------------------------------------------

// Take one event without waiting: dispatches the waiting window messages
// until an event arrives or none is left. 1 with *event filled, else 0.
int PollWindowEvent(WindowEvent* event);
// Take one event, waiting for it (MsgWaitForMultipleObjects on the queue).
int WaitWindowEvent(WindowEvent* event);
// For a loop of its own that gets messages itself: hand one message
// (a MSG*) to the client's keyboard handling (Tab, shortcuts) and dispatch it.
void HandleWindowMessage(void* msg);
// Take an event that dispatching has already queued (no message handling).
int TakeWindowEvent(WindowEvent* event);

// Control+S on window w reports a menu event with item number item; added
// again it stays one shortcut. Removing one that is not there does nothing.
void AddShortcutCtrlS(int window, int item);
void RemoveShortcutCtrlS(int window);

// ---- Windows -------------------------------------------------------------

// Open window w of inner size width x height with its title, placement
// (kCentreOnScreen / kCentreOverChat, the latter owned by the chat window)
// and title bar buttons (TitleButtons bits; kTitleNone: no close box).
// hidden = 1 builds it invisible (ShowClientWindow shows it). The new window
// takes the controls created next. Returns 1, or 0 when it cannot be made.
int OpenClientWindow(int window, int width, int height, const std::string& title, int placement, int titleButtons,
                     int hidden);
// Open window w from its table row (ClientWindowSpec).
int OpenClientWindowFromSpec(int window, int hidden);
void ShowClientWindow(int window);
// Close window w with its controls; an owned window hands the activation back
// to the chat window. Nothing happens when it is not open.
void CloseClientWindow(int window);
int IsClientWindowOpen(int window);
void ActivateClientWindow(int window);

// Controls created from now on go into window w / container control c.
void UseWindowForControls(int window);
void UseContainerForControls(int container);

// ---- Controls ------------------------------------------------------------

// Create control spec.number as spec says (kind, position, size, text, font,
// colours, flags, maxLength) in the current window or container. For image
// buttons and images, image is the face / picture image number. Returns 1,
// or 0 when it cannot be made.
int CreateControl(const ControlSpec& spec, int image = -1);
// The status bar of window w: one field as wide as the window.
int CreateStatusBar(int window);
void SetStatusBarText(int window, const std::string& text, int centred);
void SetStatusBarColour(int window, uint32_t colour);
std::string GetStatusBarText(int window);

int ControlExists(int control);
void FreeControl(int control);

// A rich-text control takes the text as plain text, never as rich text.
void SetControlText(int control, const std::string& text);
std::string GetControlText(int control);
// Rich text: append text at the end as plain text (no formatting change).
void AppendControlText(int control, const std::string& text);
// Rich text and text fields: number of lines and the text of line n (from 0).
int GetControlLineCount(int control);
std::string GetControlLine(int control, int line);
void SetControlFont(int control, int font);
void SetControlColours(int control, uint32_t back, uint32_t fore);
void SetControlMaxLength(int control, int length);

// Check box: 1 ticked / 0; drop-down list: the selected item (-1 none).
int GetControlState(int control);
void SetControlState(int control, int state);

void EnableControl(int control, int enabled);
int IsControlEnabled(int control);
void ShowControl(int control, int visible);
int IsControlVisible(int control);
void SetControlFocus(int control);
// Number of the control that has the keyboard focus, or -1.
int GetFocusedControl();

// Drop-down lists and report lists.
void AddControlItem(int control, const std::string& text, int image = -1);
void ClearControlItems(int control);
// Removes item n (from 0); nothing happens when there is none.
void DeleteControlItem(int control, int item);
int CountControlItems(int control);
std::string GetControlItemText(int control, int item);

// ---- Message boxes -------------------------------------------------------

void ShowError(const std::string& text);    // "Fehler!", error icon
void ShowNotice(const std::string& text);   // "Hinweis!", information icon
void ShowWarning(const std::string& text);  // "Warnung", warning icon
// Yes/No box with the information icon: 1 for Yes, 0 for No.
int AskYesNo(const std::string& title, const std::string& text);

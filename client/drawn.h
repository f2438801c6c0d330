// The drawn look of the chat client: background images with captions, image
// buttons cut from them, the star-field sidebar, masked copies, and the
// selection and character formats of rich-text fields.
#pragma once
#include <cstdint>

// Make image n as the gradient background of window w (its inner size), draw
// the window's captions and attach it as the window's background.
void BuildWindowBackground(int window, int image);

// Image buttons; each makes its own face image and creates its control in the
// window or container that takes new controls.
void BuildSendButton();
void BuildServerChangeButton();
void BuildPasswordChangeButton();
void BuildConnectButton();
void BuildPlaySoundButton();
void BuildApplyButton();
void BuildHistoryOpenButton();
void BuildHistoryDeleteButton();
void BuildPasswordOkButton();
void BuildForgotPasswordButton();
// Image number that holds the face of image button control c, or -1.
int ButtonFaceImage(int control);

// Images 0..5 and the sidebar buttons 7..12 in the current container.
void BuildSidebar();

// Masked copy of (sx, sy, sw, sh) of image source, stretched to w x h, into
// image target at (x, y); pixels of the key colour (-1: the top-right pixel
// of the stretched copy) leave the target's pixel alone.
void DrawTransparent(int source, int target, int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                     long key);

// Selection of a rich-text field (lines from 0, columns from 1).
void SelectChatText(int control, int l1, int c1, int l2, int c2);
// Effects bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
void SetSelectionEffects(int control, int effects);
void SetSelectionColour(int control, uint32_t colour);
void SetSelectionSize(int control, int points);

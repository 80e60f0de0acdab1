#pragma once

class QPushButton;

// The button shows its caption in bold while it has the keyboard focus, so that the user sees which one
// Enter presses; the watch lives as long as the button.
void BoldWhileFocused(QPushButton* button);

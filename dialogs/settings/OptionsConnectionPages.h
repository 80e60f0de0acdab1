#pragma once

class TOptionsForm;
class QWidget;

// The connection page (the kind of connection and the speed modes' limits) and the dial-up page (the
// connection dialled before downloading, its redials, its login and a call-back number).
void BuildConnectionPage(TOptionsForm& form, QWidget* sheet);
void BuildDialUpPage(TOptionsForm& form, QWidget* sheet);

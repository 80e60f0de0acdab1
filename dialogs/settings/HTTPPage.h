#pragma once

class TOptionsForm;
class QWidget;

// The page of the HTTP request's user agent, protocol version, cookies, referer and cache, and of the
// FTP transfer options.
void BuildHTTPPage(TOptionsForm& form, QWidget* sheet);

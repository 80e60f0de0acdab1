#pragma once

class TOptionsForm;
class QWidget;

// The proxy page: system proxy or the list's proxies for HTTP and FTP, the bypassed addresses, and the
// proxy list itself (add, edit, delete, reorder).
void BuildProxyPage(TOptionsForm& form, QWidget* sheet);

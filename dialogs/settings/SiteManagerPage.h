#pragma once

class TOptionsForm;
class QWidget;

// The site-manager page: the site entries with their logins, folders, categories, limits and proxies.
void BuildSiteManagerPage(TOptionsForm& form, QWidget* sheet);

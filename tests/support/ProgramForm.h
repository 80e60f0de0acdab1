#pragma once

// The main window as the program starts it: the application object builds the services and then the
// window over them. Reads like an owning pointer to the window; reset() shuts the program down in order.

#include <memory>

#include "app/KelvaneApp.h"

class TProgramForm {
public:
    void Start(const TMainFormParameters& parameters)
    {
        reset();
        App = std::make_unique<TKelvaneApp>(parameters);
        App->CreateMainForm();
    }
    void reset() { App.reset(); }
    TMainForm* get() const { return App ? App->MainForm() : nullptr; }
    TMainForm* operator->() const { return get(); }
    TMainForm& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    TKelvaneApp* Program() const { return App.get(); }

private:
    std::unique_ptr<TKelvaneApp> App;
};

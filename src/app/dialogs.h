// The dialog seam: modal message boxes in the program, a recorder in tests.
#pragma once

#include <string>

class QWidget;

namespace tidewell {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void warning(const std::string& title, const std::string& text) = 0;
    virtual void error(const std::string& title, const std::string& text) = 0;
    virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
};

// Modal QMessageBox dialogs over `parent` (which may be null before the window exists).
class MessageBoxDialogs : public Dialogs {
public:
    explicit MessageBoxDialogs(QWidget* parent = nullptr) : _parent(parent) {}
    void set_parent(QWidget* parent) { _parent = parent; }
    void warning(const std::string& title, const std::string& text) override;
    void error(const std::string& title, const std::string& text) override;
    bool ask_yes_no(const std::string& title, const std::string& text) override;

private:
    QWidget* _parent;
};

}  // namespace tidewell

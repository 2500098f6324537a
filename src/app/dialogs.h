// The dialog seam: modal message boxes and file choosers in the program, a recorder in
// tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace tidewell {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void warning(const std::string& title, const std::string& text) = 0;
    virtual void error(const std::string& title, const std::string& text) = 0;
    virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
    // A file to write, the chooser starting at `suggested`, or one to read, starting in
    // `folder`; nothing when the operator cancels. `filter` is the chooser's file-type
    // list ("CSV files (*.csv)"). Where no chooser can be shown the answer is a cancel.
    virtual std::optional<std::filesystem::path> choose_save_file(
        const std::string& /*title*/, const std::filesystem::path& /*suggested*/,
        const std::string& /*filter*/) {
        return std::nullopt;
    }
    virtual std::optional<std::filesystem::path> choose_open_file(
        const std::string& /*title*/, const std::filesystem::path& /*folder*/,
        const std::string& /*filter*/) {
        return std::nullopt;
    }
};

// Modal QMessageBox dialogs and QFileDialog choosers over `parent` (which may be null
// before the window exists).
class MessageBoxDialogs : public Dialogs {
public:
    explicit MessageBoxDialogs(QWidget* parent = nullptr) : _parent(parent) {}
    void set_parent(QWidget* parent) { _parent = parent; }
    void warning(const std::string& title, const std::string& text) override;
    void error(const std::string& title, const std::string& text) override;
    bool ask_yes_no(const std::string& title, const std::string& text) override;
    std::optional<std::filesystem::path> choose_save_file(const std::string& title,
                                                          const std::filesystem::path& suggested,
                                                          const std::string& filter) override;
    std::optional<std::filesystem::path> choose_open_file(const std::string& title,
                                                          const std::filesystem::path& folder,
                                                          const std::string& filter) override;

private:
    QWidget* _parent;
};

}  // namespace tidewell

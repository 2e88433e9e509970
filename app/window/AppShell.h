#pragma once

// What a document window asks of the application beyond its own document.

namespace lumetra {

class Document;

class AppShell {
public:
    virtual ~AppShell() = default;
    virtual void showSettings() = 0;
    virtual void showShortcuts() = 0;
    virtual void showAbout() = 0;
    // Closes every document (asking about edited ones) and ends the application.
    virtual void quit() = 0;
    // Brings the document's window forward.
    virtual void activate(Document* document) = 0;
};

} // namespace lumetra

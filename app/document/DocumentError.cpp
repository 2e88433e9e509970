/*
 * Builds the messages for scripts that could not be read, each naming the file in curly quotes. A
 * path is cut to its last component, while a plain name is quoted as given. The renaming function
 * relies on this shared quoting: it searches a finished message for the quoted file name, so a
 * message that quoted the file differently would come through unchanged.
 */
#include "app/document/DocumentError.h"

namespace lumetra::documentError {

namespace {
std::string quoted(const std::string& name) { return "\u201C" + name + "\u201D"; }
// Only the file name is shown: "/tmp/x/play.pdf" becomes “play.pdf”, without its directories.
std::string quoted(const std::filesystem::path& path) { return quoted(path.filename().string()); }
} // namespace

DocumentError unreadable(const std::filesystem::path& path, const std::string& reason)
{
    // The reason is placed before the closing full stop, so one that ends with its own stop would
    // show two.
    return DocumentError("The file " + quoted(path) + " couldn\u2019t be opened: " + reason + ".");
}

DocumentError wrongFormat(const std::filesystem::path& path)
{
    return DocumentError("The file " + quoted(path) +
                         " couldn\u2019t be opened because it isn\u2019t in the correct format.");
}

DocumentError readerMissing(const std::filesystem::path& path, const std::string& format)
{
    return DocumentError("The file " + quoted(path) + " couldn\u2019t be read because Lumetra\u2019s " + format +
                         " reader is missing or belongs to another version. Restart Lumetra; if the file still "
                         "can\u2019t be read, reinstall Lumetra.");
}

DocumentError encrypted(const std::filesystem::path& path)
{
    return DocumentError("The file " + quoted(path) +
                         " is protected with a password. Save it without a password and import it again.");
}

DocumentError tooLarge(const std::filesystem::path& path)
{
    return DocumentError("The file " + quoted(path) +
                         " couldn\u2019t be opened because its text unpacks to more than 64 MB.");
}

DocumentError fileTooLarge(const std::filesystem::path& path, unsigned long long limitMegabytes)
{
    return DocumentError("The file " + quoted(path) + " couldn\u2019t be opened because it is larger than "
                         + std::to_string(limitMegabytes) + " MB, far more than any play.");
}

DocumentError tooManyTitles(const std::string& name, size_t limit)
{
    return DocumentError("The file " + quoted(name) + " couldn\u2019t be imported because it makes more than "
                         + std::to_string(limit) + " titles, far more than any play.");
}

DocumentError renamed(const DocumentError& error, const std::filesystem::path& path, const std::string& name)
{
    std::string message = error.what();
    const std::string from = quoted(path);
    const std::string to = quoted(name);
    // The search resumes behind the inserted name, since that name can contain the old one:
    // replacing “a” with “my “a”” would otherwise match inside its own result and never end.
    for (size_t at = message.find(from); at != std::string::npos; at = message.find(from, at + to.size()))
        message.replace(at, from.size(), to);
    return DocumentError(message);
}

} // namespace lumetra::documentError

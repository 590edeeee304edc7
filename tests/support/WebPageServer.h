#pragma once

#include <map>
#include <string>

namespace testsupport {

/// Pages served on 127.0.0.1 from the main loop that the web view pumps, so a test sets
/// them up and loads them in one thread. Unknown paths answer 404; a path marked held
/// never answers.
class WebPageServer {
public:
    WebPageServer();
    ~WebPageServer();
    WebPageServer(const WebPageServer&) = delete;
    WebPageServer& operator=(const WebPageServer&) = delete;

    void page(const std::string& path, const std::string& html) { m_pages[path] = html; }
    void hold(const std::string& path) { m_held[path] = 0; }
    /// How many requests reached the path.
    int requests(const std::string& path) const;

    int port() const { return m_port; }
    /// "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;

private:
    struct Soup;
    Soup* m_soup;
    int m_port = 0;
    std::map<std::string, std::string> m_pages;
    std::map<std::string, int> m_held;
    std::map<std::string, int> m_requests;

    friend struct Soup;
};

} // namespace testsupport

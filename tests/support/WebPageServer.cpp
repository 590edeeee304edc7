/*
 * Answers HTTP requests on a loopback port that the system picks. One handler takes every path and
 * runs from the main loop, with the WebPageServer as its data. It counts a request before it looks
 * at the held paths and the pages, so held and unknown paths are counted too.
 */
#include "tests/support/WebPageServer.h"

#include <libsoup/soup.h>

#include <stdexcept>

namespace testsupport {

struct WebPageServer::Soup {
    SoupServer* server = nullptr;

    static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                       gpointer data) {
        WebPageServer* self = static_cast<WebPageServer*>(data);
        ++self->m_requests[path];
        if (self->m_held.count(path) != 0) {
            // Nothing resumes the paused message, so the client keeps waiting. Holding wins over a
            // page set for the same path.
            soup_server_message_pause(msg);
            return;
        }
        const auto page = self->m_pages.find(path);
        if (page == self->m_pages.end()) {
            soup_server_message_set_status(msg, 404, nullptr);
            return;
        }
        soup_server_message_set_status(msg, 200, nullptr);
        // libsoup takes its own copy, so page() may replace the string while the response is still
        // being sent.
        soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                         page->second.data(), page->second.size());
    }
};

WebPageServer::WebPageServer() : m_soup(new Soup) {
    m_soup->server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(m_soup->server, nullptr, Soup::handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 asks for any free port; the real number is read back from the first listening URI.
    if (!soup_server_listen_local(m_soup->server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot listen on 127.0.0.1: " + message);
    }
    GSList* uris = soup_server_get_uris(m_soup->server);
    m_port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

WebPageServer::~WebPageServer() {
    soup_server_disconnect(m_soup->server);
    g_object_unref(m_soup->server);
    delete m_soup;
}

int WebPageServer::requests(const std::string& path) const {
    const auto it = m_requests.find(path);
    return it == m_requests.end() ? 0 : it->second;
}

std::string WebPageServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

} // namespace testsupport

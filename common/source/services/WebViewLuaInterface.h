#pragma once

#include "lua/LuaObject.h"
#include "pf/WebViewObserver.h"

#include <string>
#include <vector>

struct lua_State;

namespace framework {
class App;
}

namespace pf {
class WebView;
}

namespace lua {

/// One view's observer: page loads and clicked links go to the script's callbacks, and
/// the page's calls to functions of the namespace the script allowed.
class WebViewLuaObserver : public pf::WebViewObserver {
public:
    struct ParsedCall {
        bool ok = false;
        std::string name;
        std::vector<std::string> arguments;
        std::vector<bool> isNumber;
    };

    /// handleRef is the registry reference of the view's script handle.
    WebViewLuaObserver(pf::WebView* view, lua_State* L, int handleRef);

    void onUrlLoadCompleted(bool ok, const std::string& title, pf::WebView* view) override;
    int onLinkClicked(const std::string& url, pf::WebView* view) override;
    void callLuaFunction(const std::string& call) override;

    /// name(arguments): a quoted argument is a string, any other a number.
    static ParsedCall parseCall(const std::string& call);

    void setAllowedNamespace(const std::string& ns) { m_namespace = ns; }
    const std::string& allowedNamespace() const { return m_namespace; }

private:
    pf::WebView* m_view;
    lua_State* m_L;
    std::string m_namespace;
    int m_handleRef;
};

/// The scripts' web views: the global table WebView with new and the link answers, and
/// the methods of the handles it returns. Only the first host of a process whose
/// platform shows web views gets the library; destroying that host's library closes its
/// views and lets the next host register it.
class WebViewLuaInterface : public LuaObject {
public:
    WebViewLuaInterface(framework::App* app, LuaState* state);
    ~WebViewLuaInterface() override;

    static framework::App* s_app;
    static WebViewLuaInterface* s_instance;
    static const char* const s_tableName;
    static const char* const s_metaTableName;

    /// Whether some host of this process has the library now.
    static bool registered();
    /// Destroys the views deleted while the script was being called.
    static void flushClosed();

    struct Handle;

private:
    LuaState* m_state;
    std::vector<Handle*> m_handles;
    std::vector<Handle*> m_closing;

    static int newView(lua_State* L);
    static int deleteView(lua_State* L);
    static int show(lua_State* L);
    static int hide(lua_State* L);
    static int loadPage(lua_State* L);
    static int loadLocalPage(lua_State* L);
    static int reloadPage(lua_State* L);
    static int setOnLinkClickedCallback(lua_State* L);
    static int setOnPageLoadedCallback(lua_State* L);
    static int allowCallsFromJavaScript(lua_State* L);
    static int executeJavaScript(lua_State* L);
    static int asyncExecuteJavaScript(lua_State* L);

    static Handle* checkHandle(lua_State* L);
    static void setCallback(lua_State* L, int& ref);
    void close(Handle* handle);
};

} // namespace lua

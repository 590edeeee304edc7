/*
 * Lets scripts create web views and hear back from the pages in them. The constructor registers
 * the global table and the metatable of the handles; newView then ties together a view, its
 * observer and the userdata box the script holds. Script methods reach the view through
 * checkHandle, while page events travel the other way, from WebViewLuaObserver into Lua through
 * protectedCall. The call depth joins the two paths: while the script is being called, close only
 * queues a handle, and the outermost CallbackScope destroys what was queued.
 */
#include "services/WebViewLuaInterface.h"

#include "lang/Debug.h"
#include "lang/Numeric.h"
#include "lang/Throwable.h"
#include "pf/WebView.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace lua {

framework::App* WebViewLuaInterface::s_app = nullptr;
WebViewLuaInterface* WebViewLuaInterface::s_instance = nullptr;
const char* const WebViewLuaInterface::s_tableName = "WebView";
const char* const WebViewLuaInterface::s_metaTableName = "quarn.webview";

namespace {

// Shared by the whole process: an interface constructed while this is true returns early, never
// becomes s_instance, and so its destructor leaves the registered library alone.
bool s_registered = false;
/// How many observer calls into the script are running; views deleted meanwhile are
/// destroyed once none is.
int s_callbackDepth = 0;

// The longest part of a clicked link that a script is given; of a 200-byte address the callback
// gets the first 150 bytes.
const std::string::size_type kLinkBytes = 150;

/// What a script's handle holds: its view, or null once deleted.
struct Box {
    WebViewLuaInterface::Handle* handle;
};

/// Calls the function below the nargs arguments; an error is logged, never thrown.
bool protectedCall(lua_State* L, int nargs, int nresults) {
    try {
        if (lua_pcall(L, nargs, nresults, 0) == 0)
            return true;
        // A failed lua_pcall has replaced the function and its arguments with the error value,
        // which stays on the stack here; callers restore their saved top instead of counting pops.
        // lua_tostring gives null when that value is neither a string nor a number.
        const char* message = lua_tostring(L, -1);
        lang::Debug::printf("WebView Lua: %s\n", message ? message : "(no message)");
    } catch (const lang::Throwable& e) {
        lang::Debug::printf("WebView Lua: %s\n", e.getMessage().format().c_str());
    }
    return false;
}

/// The base functions that load or run code, or reach past the tables a script sees.
const char* const kForbiddenGlobals[] = {
    "io",       "os",       "package",  "debug",        "load",         "loadstring",
    "loadfile", "dofile",   "require",  "module",       "getfenv",      "setfenv",
    "rawget",   "rawset",   "rawequal", "setmetatable", "getmetatable", "collectgarbage",
    "newproxy", "pcall",    "xpcall",   "coroutine",    "string",       "table",
    "math",     "_G",       "error",    "print",        "select",       "unpack",
    "tostring", "tonumber", "type",     "next",         "pairs",        "ipairs",
    "gcinfo"};

// Compares whole names, so "string" is refused and "strings" is not. It knows names only;
// isStandardValue finds the same functions and tables when a script has stored them under another
// name.
bool isForbiddenName(const std::string& name) {
    return std::any_of(std::begin(kForbiddenGlobals), std::end(kForbiddenGlobals),
                       [&](const char* n) { return name == n; });
}

/// Whether the value at index is a standard library's table or function: the globals, a
/// loaded module, one of their functions, or a forbidden base function.
bool isStandardValue(lua_State* L, int index) {
    const int top = lua_gettop(L);
    // The pushes below would shift a negative index, so it is made absolute first: with five
    // values on the stack, -1 becomes 5.
    index = index > 0 ? index : top + index + 1;
    bool found = lua_rawequal(L, index, LUA_GLOBALSINDEX) != 0;
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (!found && lua_istable(L, -1)) {
        lua_pushnil(L);
        // lua_next pops the old key and pushes the next pair, or pushes nothing at the end. A loop
        // that stops early on a match therefore leaves its key behind, which the pops guarded by
        // found take off.
        while (!found && lua_next(L, -2) != 0) {
            if (lua_rawequal(L, -1, index)) {
                found = true;
            } else if (lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_GLOBALSINDEX)) {
                // The globals' own values are the scripts' tables; their base functions
                // are checked by name below.
                lua_pushnil(L);
                while (!found && lua_next(L, -2) != 0) {
                    found = lua_rawequal(L, -1, index) != 0;
                    lua_pop(L, 1);
                }
                if (found)
                    lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        if (found)
            lua_pop(L, 1);
    }
    for (const char* name : kForbiddenGlobals) {
        if (found)
            break;
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        found = !lua_isnil(L, -1) && lua_rawequal(L, -1, index);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return found;
}

std::string stringArgument(lua_State* L, int index) {
    // Taking the length along keeps zero bytes inside the string. A missing argument, or one that
    // is neither a string nor a number, gives an empty string.
    size_t length = 0;
    const char* s = lua_tolstring(L, index, &length);
    return s ? std::string(s, length) : std::string();
}

int integerArgument(lua_State* L, int index) {
    // lua_tonumber gives 0 for a missing argument or one it can't convert, so leaving one out
    // raises no script error here.
    return lang::toInt32(static_cast<double>(lua_tonumber(L, index)));
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

} // namespace

// Owns a view's observer and holds its view. The box belongs to Lua; the registry reference in ref
// keeps it from being collected, so the box pointer stays valid until close gives that reference
// up.
struct WebViewLuaInterface::Handle {
    lang::Ptr<pf::WebView> view;
    std::unique_ptr<WebViewLuaObserver> observer;
    Box* box = nullptr;
    int ref = LUA_NOREF;
};

WebViewLuaObserver::WebViewLuaObserver(pf::WebView* view, lua_State* L, int handleRef)
    : m_view(view), m_L(L), m_handleRef(handleRef) {}

namespace {

/// Marks a call into the script; views deleted inside it are destroyed at its end.
class CallbackScope {
public:
    CallbackScope() { ++s_callbackDepth; }
    ~CallbackScope() {
        // Calls can nest, for instance when a callback triggers another event. Only the outermost
        // scope, taking the depth from 1 to 0, may destroy views, because an inner one would free
        // objects the outer calls still use.
        if (--s_callbackDepth == 0 && WebViewLuaInterface::s_instance)
            WebViewLuaInterface::flushClosed();
    }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

} // namespace

void WebViewLuaObserver::onUrlLoadCompleted(bool ok, const std::string& title, pf::WebView* view) {
    if (view->m_pageLoadedCallback == -1)
        return;
    // When this scope ends, the handle that owns this observer may be deleted if the script
    // deleted the view, so no member may be used after that point.
    CallbackScope scope;
    const int top = lua_gettop(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, view->m_pageLoadedCallback);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_handleRef);
    lua_pushboolean(m_L, ok);
    lua_pushlstring(m_L, title.data(), title.size());
    protectedCall(m_L, 3, 0);
    lua_settop(m_L, top);
}

int WebViewLuaObserver::onLinkClicked(const std::string& url, pf::WebView* view) {
    if (view->m_linkClickedCallback == -1)
        return LOAD_PAGE_INTO_WEBVIEW;
    CallbackScope scope;
    const int top = lua_gettop(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, view->m_linkClickedCallback);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_handleRef);
    lua_pushlstring(m_L, url.data(), std::min(kLinkBytes, url.size()));
    int answer = LOAD_PAGE_INTO_WEBVIEW;
    if (protectedCall(m_L, 2, 1)) {
        // A callback that returns nothing leaves nil, which lua_tointeger reads as 0. Numeric
        // strings convert too, which is why the constants of the WebView table can be returned as
        // they are.
        answer = static_cast<int>(lua_tointeger(m_L, -1));
        if (answer != DONT_LOAD_PAGE && answer != LOAD_PAGE_INTO_WEBVIEW &&
            answer != LOAD_PAGE_INTO_EXTERNAL_BROWSER) {
            lang::Debug::printf("WebView Lua: unknown return code from onLinkClicked()\n");
            answer = LOAD_PAGE_INTO_WEBVIEW;
        }
    }
    lua_settop(m_L, top);
    return answer;
}

// Runs one call requested by the page. The allowed namespace is walked table by table from the
// globals, the function is looked up in the last table, and the parsed arguments are pushed for
// it. Until a script has set a namespace, every call is dropped.
void WebViewLuaObserver::callLuaFunction(const std::string& call) {
    if (m_namespace.empty())
        return;
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= m_namespace.size()) {
        std::string::size_type dot = m_namespace.find('.', start);
        if (dot == std::string::npos)
            dot = m_namespace.size();
        // Empty parts are skipped, so "game..ui" gives the same two parts as "game.ui", and a
        // namespace of dots alone leaves no parts and is refused below.
        if (dot > start)
            parts.push_back(m_namespace.substr(start, dot - start));
        start = dot + 1;
    }
    const ParsedCall parsed = parseCall(call);
    if (!parsed.ok || parts.empty() || isForbiddenName(parts[0]))
        return;
    CallbackScope scope;
    const int top = lua_gettop(m_L);
    // Only plain tables below the namespace are looked in, never the standard ones.
    lua_pushvalue(m_L, LUA_GLOBALSINDEX);
    for (const std::string& part : parts) {
        lua_pushlstring(m_L, part.data(), part.size());
        // The raw lookup runs no __index metamethod, so a page can't trigger script code or reach
        // inherited entries merely by naming them. Removing the parent keeps just the current
        // table on the stack.
        lua_rawget(m_L, -2);
        lua_remove(m_L, -2);
        if (!lua_istable(m_L, -1) || isStandardValue(m_L, -1)) {
            lua_settop(m_L, top);
            return;
        }
    }
    lua_pushlstring(m_L, parsed.name.data(), parsed.name.size());
    lua_rawget(m_L, -2);
    lua_remove(m_L, -2);
    // Catches a standard function that a script has stored in its own table, such as loadstring
    // under a new name. A name that isn't there gives nil, which passes this test and ends as a
    // logged error in protectedCall.
    if (isStandardValue(m_L, -1)) {
        lua_settop(m_L, top);
        return;
    }
    for (size_t i = 0; i < parsed.arguments.size(); ++i) {
        const std::string& a = parsed.arguments[i];
        // Text that strtod can't read arrives as 0, so an unquoted true is passed as the number 0.
        if (parsed.isNumber[i])
            lua_pushnumber(m_L, static_cast<lua_Number>(std::strtod(a.c_str(), nullptr)));
        else
            lua_pushlstring(m_L, a.data(), a.size());
    }
    protectedCall(m_L, static_cast<int>(parsed.arguments.size()), 0);
    lua_settop(m_L, top);
}

WebViewLuaObserver::ParsedCall WebViewLuaObserver::parseCall(const std::string& call) {
    ParsedCall parsed;
    const std::string::size_type open = call.find('(');
    if (open == std::string::npos || open == 0)
        return parsed;
    // The first closing parenthesis must also be the last character; trailing text, or a
    // parenthesis inside an argument, makes the whole call invalid. For "f(1, 'a')" open is 1,
    // close is 8 and the size is 9, so it is accepted with the number 1 and the string a.
    const std::string::size_type close = call.find(')', open + 1);
    if (close == std::string::npos || close != call.size() - 1)
        return parsed;
    parsed.ok = true;
    parsed.name = call.substr(0, open);
    const std::string inside = call.substr(open + 1, close - open - 1);
    if (inside.empty())
        return parsed;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type comma = inside.find(',', start);
        std::string piece =
            inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::string::size_type b = 0;
        std::string::size_type e = piece.size();
        while (b < e && isBlank(piece[b]))
            ++b;
        while (e > b && isBlank(piece[e - 1]))
            --e;
        piece = piece.substr(b, e - b);
        bool number = true;
        if (!piece.empty() && isQuote(piece.front())) {
            piece.erase(0, 1);
            number = false;
        }
        if (!piece.empty() && isQuote(piece.back()))
            piece.pop_back();
        parsed.arguments.push_back(piece);
        parsed.isNumber.push_back(number);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parsed;
}

WebViewLuaInterface::WebViewLuaInterface(framework::App* app, LuaState* state)
    : LuaObject(state), m_state(state) {
    // Set before the early return, so it names the app of the latest interface constructed, even
    // one that doesn't register.
    s_app = app;
    if (!pf::WebView::isWebViewSupported() || s_registered)
        return;
    lua_State* L = state->getImpl();
    const int top = lua_gettop(L);
    static const luaL_Reg methods[] = {{"delete", deleteView},
                                       {"show", show},
                                       {"hide", hide},
                                       {"loadPage", loadPage},
                                       {"loadLocalPage", loadLocalPage},
                                       {"reloadPage", reloadPage},
                                       {"setOnLinkClickedCallback", setOnLinkClickedCallback},
                                       {"setOnPageLoadedCallback", setOnPageLoadedCallback},
                                       {"allowCallsFromJavaScript", allowCallsFromJavaScript},
                                       {"executeJavaScript", executeJavaScript},
                                       {"asyncExecuteJavaScript", asyncExecuteJavaScript},
                                       {nullptr, nullptr}};
    static const luaL_Reg functions[] = {{"new", newView}, {nullptr, nullptr}};
    luaL_newmetatable(L, s_metaTableName);
    lua_pushvalue(L, -1);
    // The metatable serves as its own __index, so a method call on a handle finds the functions
    // registered into it next.
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, methods);
    lua_settop(L, top);
    // Registering under a name also enters the table in _LOADED, so isStandardValue refuses it and
    // pages can't call into WebView itself.
    luaL_register(L, s_tableName, functions);
    lua_pushstring(L, "0");
    lua_setfield(L, -2, "DONT_LOAD_PAGE");
    lua_pushstring(L, "1");
    lua_setfield(L, -2, "LOAD_PAGE_INTO_WEBVIEW");
    lua_pushstring(L, "2");
    lua_setfield(L, -2, "LOAD_PAGE_INTO_EXTERNAL_BROWSER");
    lua_settop(L, top);
    s_instance = this;
    s_registered = true;
}

WebViewLuaInterface::~WebViewLuaInterface() {
    if (s_instance != this)
        return;
    // The views go with the interpreter that scripts them.
    while (!m_handles.empty())
        close(m_handles.back());
    s_callbackDepth = 0;
    // Must come before s_instance is cleared, because flushClosed does nothing without an instance
    // and handles queued by close would remain.
    flushClosed();
    s_instance = nullptr;
    s_registered = false;
}

bool WebViewLuaInterface::registered() {
    return s_registered;
}

void WebViewLuaInterface::flushClosed() {
    if (s_instance == nullptr)
        return;
    std::vector<Handle*> closing;
    // Swapping first leaves the member list empty, so the loop runs over a list that nothing
    // queued meanwhile can change.
    closing.swap(s_instance->m_closing);
    for (Handle* handle : closing)
        delete handle;
}

WebViewLuaInterface::Handle* WebViewLuaInterface::checkHandle(lua_State* L) {
    // Neither luaL_checkudata on a wrong type nor luaL_argerror returns, so callers may use the
    // result without a null test. The handle is argument 1, which is why the methods read their
    // own arguments from 2.
    Box* box = static_cast<Box*>(luaL_checkudata(L, 1, s_metaTableName));
    if (box->handle == nullptr)
        luaL_argerror(L, 1, "the web view was deleted");
    return box->handle;
}

void WebViewLuaInterface::close(Handle* handle) {
    lua_State* L = m_state->getImpl();
    pf::WebView* view = handle->view.ptr();
    luaL_unref(L, LUA_REGISTRYINDEX, view->m_pageLoadedCallback);
    luaL_unref(L, LUA_REGISTRYINDEX, view->m_linkClickedCallback);
    // With -1 the observer's two event methods return early, so a view waiting in m_closing no
    // longer calls the released functions.
    view->m_pageLoadedCallback = -1;
    view->m_linkClickedCallback = -1;
    // The box has to be cleared before its reference is released, since Lua may collect it
    // afterwards. A script that kept the handle gets an error from checkHandle on its next use.
    handle->box->handle = nullptr;
    luaL_unref(L, LUA_REGISTRYINDEX, handle->ref);
    m_handles.erase(std::remove(m_handles.begin(), m_handles.end(), handle), m_handles.end());
    // A script may delete the view whose callback is running. Destroying it now would free the
    // observer in the middle of its own method, so the view is hidden and waits for the depth to
    // return to 0.
    if (s_callbackDepth > 0) {
        view->hide();
        m_closing.push_back(handle);
    } else {
        delete handle;
    }
}

int WebViewLuaInterface::newView(lua_State* L) {
    WebViewLuaInterface* self = s_instance;
    if (self == nullptr)
        return luaL_error(L, "web views are closed");
    auto handle = std::make_unique<Handle>();
    handle->view = new pf::WebView(integerArgument(L, 1), integerArgument(L, 2),
                                   integerArgument(L, 3), integerArgument(L, 4));
    Box* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
    box->handle = handle.get();
    handle->box = box;
    luaL_getmetatable(L, s_metaTableName);
    lua_setmetatable(L, -2);
    // luaL_ref pops the value it stores, so a copy is pushed for it and the original stays on top
    // as the result.
    lua_pushvalue(L, -1);
    handle->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // Callbacks run on the main interpreter, which outlives any coroutine that made it.
    handle->observer = std::make_unique<WebViewLuaObserver>(handle->view.ptr(),
                                                            self->m_state->getImpl(), handle->ref);
    handle->view->setObserver(handle->observer.get());
    self->m_handles.push_back(handle.release());
    return 1;
}

int WebViewLuaInterface::deleteView(lua_State* L) {
    Handle* handle = checkHandle(L);
    s_instance->close(handle);
    return 0;
}

int WebViewLuaInterface::show(lua_State* L) {
    checkHandle(L)->view->show();
    return 0;
}

int WebViewLuaInterface::hide(lua_State* L) {
    checkHandle(L)->view->hide();
    return 0;
}

int WebViewLuaInterface::loadPage(lua_State* L) {
    checkHandle(L)->view->loadUrl(stringArgument(L, 2));
    return 0;
}

int WebViewLuaInterface::loadLocalPage(lua_State* L) {
    checkHandle(L)->view->loadLocalUrl(stringArgument(L, 2));
    return 0;
}

int WebViewLuaInterface::reloadPage(lua_State* L) {
    checkHandle(L)->view->reload();
    return 0;
}

void WebViewLuaInterface::setCallback(lua_State* L, int& ref) {
    // luaL_unref ignores negative references, so this also works when no callback was set. Passing
    // anything but a function just removes the old callback.
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    ref = -1;
    if (lua_type(L, 2) == LUA_TFUNCTION) {
        lua_pushvalue(L, 2);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

int WebViewLuaInterface::setOnLinkClickedCallback(lua_State* L) {
    setCallback(L, checkHandle(L)->view->m_linkClickedCallback);
    return 0;
}

int WebViewLuaInterface::setOnPageLoadedCallback(lua_State* L) {
    setCallback(L, checkHandle(L)->view->m_pageLoadedCallback);
    return 0;
}

int WebViewLuaInterface::allowCallsFromJavaScript(lua_State* L) {
    Handle* handle = checkHandle(L);
    if (auto* observer = dynamic_cast<WebViewLuaObserver*>(handle->view->getObserver()))
        observer->setAllowedNamespace(stringArgument(L, 2));
    return 0;
}

int WebViewLuaInterface::executeJavaScript(lua_State* L) {
    Handle* handle = checkHandle(L);
    // The returned string is owned here and freed after its bytes are copied into Lua. A null
    // result becomes an empty string, so the script gets a string either way.
    std::unique_ptr<std::string> result(handle->view->executeJavaScript(stringArgument(L, 2)));
    if (result)
        lua_pushlstring(L, result->data(), result->size());
    else
        lua_pushstring(L, "");
    return 1;
}

int WebViewLuaInterface::asyncExecuteJavaScript(lua_State* L) {
    checkHandle(L)->view->asyncExecuteJavaScript(stringArgument(L, 2));
    return 0;
}

} // namespace lua

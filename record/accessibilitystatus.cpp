#include "record/accessibilitystatus.h"

#include <dbus/dbus.h>

#include <functional>

namespace pladeno {

namespace {

// A private connection to the session bus, or nothing.
struct SessionBus {
    DBusConnection* connection = nullptr;
    std::string problem;
    SessionBus()
    {
        DBusError error;
        dbus_error_init(&error);
        connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        if (!connection)
            problem = error.message ? error.message : "no answer";
        dbus_error_free(&error);
        if (connection)
            dbus_connection_set_exit_on_disconnect(connection, FALSE);
    }
    ~SessionBus()
    {
        if (connection) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Sends a call of `method` to the accessibility bus's launcher without
    // waiting for its reply; nothing when it cannot be sent.
    DBusPendingCall* send(const char* interface, const char* method, const std::function<void(DBusMessageIter&)>& args)
    {
        DBusMessage* message = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", interface, method);
        if (!message)
            return nullptr;
        DBusMessageIter iter;
        dbus_message_iter_init_append(message, &iter);
        if (args)
            args(iter);
        DBusPendingCall* pending = nullptr;
        if (!dbus_connection_send_with_reply(connection, message, &pending, 2000))
            pending = nullptr;
        dbus_message_unref(message);
        return pending;
    }

    // The reply to a call sent, or nothing with `problem` saying why.
    DBusMessage* reply(DBusPendingCall* pending)
    {
        if (!pending) {
            problem = "no answer";
            return nullptr;
        }
        dbus_pending_call_block(pending);
        DBusMessage* message = dbus_pending_call_steal_reply(pending);
        dbus_pending_call_unref(pending);
        DBusError error;
        dbus_error_init(&error);
        if (message && dbus_set_error_from_message(&error, message)) {
            problem = error.message ? error.message : "no answer";
            dbus_message_unref(message);
            message = nullptr;
        } else if (!message) {
            problem = "no answer";
        }
        dbus_error_free(&error);
        return message;
    }

    static void appendStrings(DBusMessageIter& iter, const char* a, const char* b)
    {
        dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &a);
        dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &b);
    }

    DBusPendingCall* sendGet()
    {
        return send(DBUS_INTERFACE_PROPERTIES, "Get", [](DBusMessageIter& iter) {
            appendStrings(iter, "org.a11y.Status", "IsEnabled");
        });
    }

    DBusPendingCall* sendSet(bool on)
    {
        return send(DBUS_INTERFACE_PROPERTIES, "Set", [on](DBusMessageIter& iter) {
            appendStrings(iter, "org.a11y.Status", "IsEnabled");
            DBusMessageIter variant;
            dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
            const dbus_bool_t b = on ? TRUE : FALSE;
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &b);
            dbus_message_iter_close_container(&iter, &variant);
        });
    }

    std::optional<bool> status(DBusPendingCall* get)
    {
        DBusMessage* message = reply(get);
        if (!message)
            return std::nullopt;
        std::optional<bool> value;
        DBusMessageIter iter, variant;
        if (dbus_message_iter_init(message, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&iter, &variant);
            if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
                dbus_bool_t b = FALSE;
                dbus_message_iter_get_basic(&variant, &b);
                value = b != FALSE;
            }
        }
        dbus_message_unref(message);
        return value;
    }

    bool done(DBusPendingCall* call)
    {
        DBusMessage* message = reply(call);
        if (message)
            dbus_message_unref(message);
        return message != nullptr;
    }

    // Switches the status on: what it was before, or nothing when the
    // launcher did not answer, and in `switched` whether it is on now. The
    // two calls go out together: when the first of them starts the
    // launcher, it reads both before any application hears that it has
    // come. A Qt application that waited for it reads the status then, and
    // only then, so it must find it on.
    std::optional<bool> switchOn(bool& switched)
    {
        DBusPendingCall* get = sendGet();
        DBusPendingCall* set = sendSet(true);
        const std::optional<bool> old = status(get);
        switched = done(set);
        return old;
    }

    bool setEnabled(bool on) { return done(sendSet(on)); }
};

} // namespace

AccessibilitySwitch switchAccessibilityOn()
{
    SessionBus bus;
    AccessibilitySwitch result;
    result.reached = bus.connection != nullptr;
    if (bus.connection)
        result.before = bus.switchOn(result.switchedOn);
    result.problem = bus.problem;
    return result;
}

bool setAccessibilityStatus(bool on)
{
    SessionBus bus;
    return bus.connection && bus.setEnabled(on);
}

} // namespace pladeno

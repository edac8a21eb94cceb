#pragma once
// One windowed application per user and database. The first start owns a
// name on the session bus and serves the freedesktop interface
// org.freedesktop.Application there (Activate, Open, ActivateAction); a later
// start hands its request over and ends. Without a session bus every start
// runs alone.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "app/LaunchRequest.h"
#include "base/Folders.h"

class AppInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // The application's id, and the bus name for the user's usual database.
    static constexpr const char* kId = "com.quenfold.ostralyn";

    // The id for the database in the usual data folder (~/.local/share/Ostralyn),
    // else the id with a suffix taken from the database's canonical path, so
    // that starts over another database never meet this one.
    static QString busName(const std::filesystem::path& database,
                           const Folders::Environment& env = Folders::processEnvironment);
    // The name's dots as slashes, as the convention derives it.
    static QString objectPath(const QString& busName);
    // DBUS_SESSION_BUS_ADDRESS, else the socket $XDG_RUNTIME_DIR/bus when it
    // exists; none otherwise. A bus is never launched for this.
    static std::optional<QString> sessionAddress(const Folders::Environment& env = Folders::processEnvironment);
    // What the convention passes along with a request: the launcher's
    // activation token, which lets the running window take the focus.
    static QVariantMap platformData(const Folders::Environment& env = Folders::processEnvironment);

    enum class Claim { owned, running, alone };

    // Connects to the bus at `address` (none: stays alone).
    AppInstance(const std::optional<QString>& address, QString busName, QObject* parent = nullptr);
    ~AppInstance() override;

    // Serves the interface, then asks for the name: `owned` when this start
    // got it, `running` when another holds it, `alone` without a usable bus.
    Claim claim();
    // Hands the request to the name's owner: Activate, or ActivateAction for
    // each thing asked (Open for a link). False when the owner did not answer
    // in time or refused.
    bool handOver(const LaunchRequest& request, const QVariantMap& platformData,
                  std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Who carries the requests out, each once its call was answered; those
    // that came before it wait for it.
    using Handler = std::function<void(const LaunchRequest&, const QVariantMap& platformData)>;
    void serve(Handler handler);
    // Gives the name up (the program is quitting), so that a later start owns it.
    void release();

public slots:
    // The interface, as the bus calls it.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

private:
    void deliver(const LaunchRequest& request, const QVariantMap& platformData);

    QString connectionName_;
    QString busName_;
    bool connected_ = false;
    bool owned_ = false;
    Handler handler_;
    std::vector<std::pair<LaunchRequest, QVariantMap>> waiting_;
};

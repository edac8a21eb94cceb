/*
 * Makes one start the owner of a bus name derived from its database and lets later starts pass
 * their requests to it. claim() exports the object and asks for the name; a start that finds it
 * taken uses handOver(), whose calls arrive in the owner's Activate, Open and ActivateAction
 * slots. Those slots turn the arguments back into a LaunchRequest, and deliver() queues it for the
 * handler, or keeps it until serve() sets one. Both sides must derive the same name and object
 * path, or they never meet.
 */
#include "app/AppInstance.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QUrl>

namespace {

const char* const kInterface = "org.freedesktop.Application";

// Resolves symbolic links in the part of the path that exists, so a database not yet created still
// gets a stable path. On an error the path is only made absolute and tidied, with links left as
// they are.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path out = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path).lexically_normal() : out;
}

// An action's one text parameter, as GLib and Qt senders wrap it.
std::optional<QString> textParameter(const QVariantList& parameter) {
    if (parameter.size() != 1) return std::nullopt;
    QVariant value = parameter.front();
    // handOver() sends the section title inside a QDBusVariant, so one layer comes off here; a
    // bare string passes as well.
    if (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    if (value.userType() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

}  // namespace

QString AppInstance::busName(const std::filesystem::path& database, const Folders::Environment& env) {
    // The usual folder whatever XDG_DATA_HOME says, so the desktop's own start finds the plain id.
    Folders::Environment usualEnv = [&env](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "XDG_DATA_HOME") return std::nullopt;
        return env(name);
    };
    // Both sides of the comparison are resolved, so reaching the usual database through a link
    // still gives the plain id.
    std::filesystem::path path = resolved(database);
    if (path == resolved(Folders::dataFolder(usualEnv) / "keywords.sqlite")) return kId;
    // The name must come out the same in every process, so it uses a fixed hash and keeps 16 hex
    // digits, the first 8 bytes. The letters in front of them matter: a part of a bus name may not
    // begin with a digit.
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(path.string()), QCryptographicHash::Sha256);
    return QString(kId) + ".Data_" + QString::fromLatin1(hash.toHex().left(16));
}

// Object paths allow no hyphen, hence the underscore: "org.example.my-app" becomes
// "/org/example/my_app".
QString AppInstance::objectPath(const QString& busName) {
    QString path = "/" + busName;
    path.replace('.', '/');
    path.replace('-', '_');
    return path;
}

std::optional<QString> AppInstance::sessionAddress(const Folders::Environment& env) {
    if (auto address = env("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty())
        return QString::fromStdString(*address);
    if (auto runtime = Folders::runtimeDir(env)) {
        std::filesystem::path socket = *runtime / "bus";
        struct stat info {};
        // Anything at that path other than a socket, such as a plain file, counts as no bus.
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return "unix:path=" + QString::fromStdString(socket.string());
    }
    return std::nullopt;
}

QVariantMap AppInstance::platformData(const Folders::Environment& env) {
    QVariantMap data;
    if (auto token = env("XDG_ACTIVATION_TOKEN"); token && !token->empty())
        data.insert("activation-token", QString::fromStdString(*token));
    return data;
}

AppInstance::AppInstance(const std::optional<QString>& address, QString busName, QObject* parent)
    : QObject(parent), busName_(std::move(busName)) {
    if (!address) return;
    // The object's own address in hex keeps the connection names of two instances in one process
    // apart.
    connectionName_ = QString("ostralyn-instance-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
    connected_ = QDBusConnection::connectToBus(*address, connectionName_).isConnected();
}

AppInstance::~AppInstance() {
    // Comes before the disconnect, since giving up the name still needs the connection.
    release();
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

AppInstance::Claim AppInstance::claim() {
    if (!connected_) return Claim::alone;
    QDBusConnection bus(connectionName_);
    // Served before the name is asked for: a start that finds the name
    // taken may call at once.
    if (!bus.registerObject(objectPath(busName_), this, QDBusConnection::ExportScriptableSlots)) return Claim::alone;
    // Without queueing, a taken name is reported at once instead of making this start wait in
    // line, and without replacement a later start cannot take the name away.
    QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        busName_, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owned_ = true;
        return Claim::owned;
    }
    bus.unregisterObject(objectPath(busName_));
    // A valid reply other than "registered" means another start holds the name; an invalid one
    // means the bus itself failed, so there is nobody to hand over to.
    return reply.isValid() ? Claim::running : Claim::alone;
}

// Stops at the first call that fails, but what the owner has already accepted stays accepted. The
// bound applies to each call, not to the whole: onboarding, sign-in, a section and add-app
// together can block for 40 seconds at the default of 10.
bool AppInstance::handOver(const LaunchRequest& request, const QVariantMap& platformData,
                           std::chrono::milliseconds bound) {
    if (!connected_) return false;
    QDBusConnection bus(connectionName_);
    auto call = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(busName_, objectPath(busName_), kInterface, method);
        message.setArguments(arguments);
        // A timeout comes back as an error message, so it counts as a refusal.
        return bus.call(message, QDBus::Block, static_cast<int>(bound.count())).type() == QDBusMessage::ReplyMessage;
    };
    auto action = [&](const QString& name, const QVariantList& parameter = {}) {
        return call("ActivateAction", {name, QVariant::fromValue(parameter), platformData});
    };
    if (request.plain()) return call("Activate", {platformData});
    if (request.onboarding && !action("onboarding")) return false;
    if (request.signIn && !action("sign-in")) return false;
    if (request.section) {
        QDBusVariant title(QString::fromStdString(*request.section));
        if (!action("section", {QVariant::fromValue(title)})) return false;
    }
    if (request.addApp) {
        if (request.addLink) return call("Open", {QStringList{QString::fromStdString(*request.addLink)}, platformData});
        return action("add-app");
    }
    return true;
}

void AppInstance::serve(Handler handler) {
    handler_ = std::move(handler);
    // Moved to a local first, so a handler that calls serve() again finds the list empty and
    // repeats nothing.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& [request, data] : waiting) handler_(request, data);
}

void AppInstance::release() {
    // Makes a second call harmless, as when the destructor follows an explicit release.
    if (!owned_) return;
    owned_ = false;
    QDBusConnection bus(connectionName_);
    bus.unregisterObject(objectPath(busName_));
    bus.interface()->unregisterService(busName_);
}

void AppInstance::deliver(const LaunchRequest& request, const QVariantMap& platformData) {
    // Carried out after the reply, so the later start ends at once however
    // long the window takes (the sign-in window starts a web engine).
    QMetaObject::invokeMethod(
        this,
        [this, request, platformData] {
            // The handler is looked up when the queued work runs, not when the call arrived. With
            // this object as the context, work still queued when it is destroyed is dropped.
            if (handler_) handler_(request, platformData);
            else waiting_.emplace_back(request, platformData);
        },
        Qt::QueuedConnection);
}

void AppInstance::Activate(const QVariantMap& platformData) { deliver({}, platformData); }

void AppInstance::Open(const QStringList& uris, const QVariantMap& platformData) {
    // Only a web link can be an App Store link; the sheet judges the rest.
    LaunchRequest request;
    // The first web link wins and the others are ignored. With none, the request stays empty and
    // acts like Activate.
    for (const QString& uri : uris) {
        QUrl url(uri);
        if (url.scheme() == "https" || url.scheme() == "http") {
            request.addApp = true;
            request.addLink = uri.toStdString();
            break;
        }
    }
    deliver(request, platformData);
}

void AppInstance::ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData) {
    LaunchRequest request;
    // These three actions take no parameter, so "onboarding" sent with one ends in the error
    // below.
    if (name == "onboarding" && parameter.isEmpty()) request.onboarding = true;
    else if (name == "sign-in" && parameter.isEmpty()) request.signIn = true;
    else if (name == "add-app" && parameter.isEmpty()) request.addApp = true;
    else if (std::optional<QString> title = textParameter(parameter); name == "section" && title)
        request.section = title->toStdString();
    else {
        // The sender's handOver() sees this error as a refusal and returns false; nothing is
        // delivered.
        sendErrorReply(QDBusError::InvalidArgs, "There is no action " + name + " with these parameters.");
        return;
    }
    deliver(request, platformData);
}

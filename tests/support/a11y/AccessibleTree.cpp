// Prints what a running program shows, as a screen reader reads it: the
// accessibility tree (AT-SPI) of the program with process id PID, one line
// per element with the roles and names of its ancestors and a few of its
// states, e.g.
//   frame "Tidewatch" / … / filler "Sections" / check box "Ratings" [checked showing visible]
// With --showing first, an element that is not on screen is left out with
// all it holds (hidden boards, closed menus), which makes a large window
// quick to read. The accessibility bus is the one that org.a11y.Bus names on
// the session bus. Exit status 1 while no program with that id is registered
// there.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const char* const kAccessible = "org.a11y.atspi.Accessible";
// Deep enough for any window; a cycle or a runaway tree still ends.
constexpr int kMaxDepth = 64;
constexpr int kMaxElements = 20000;

struct Reference {
    QString service;
    QString path;
};

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

std::vector<Reference> children(const QDBusConnection& bus, const Reference& of) {
    QDBusMessage reply = call(bus, of.service, of.path, kAccessible, "GetChildren");
    std::vector<Reference> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
    const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Reference child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        out.push_back(child);
    }
    list.endArray();
    return out;
}

QString nameOf(const QDBusConnection& bus, const Reference& of) {
    QDBusMessage reply = call(bus, of.service, of.path, "org.freedesktop.DBus.Properties", "Get",
                              {QString(kAccessible), QString("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().front().value<QDBusVariant>().variant().toString();
}

QString roleOf(const QDBusConnection& bus, const Reference& of) {
    QDBusMessage reply = call(bus, of.service, of.path, kAccessible, "GetRoleName");
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().front().toString()
               : QString("?");
}

QString statesOf(const QDBusConnection& bus, const Reference& of) {
    QDBusMessage reply = call(bus, of.service, of.path, kAccessible, "GetState");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const auto words = qdbus_cast<QList<uint>>(reply.arguments().front());
    // The bits of AT-SPI's state set that tell what the user sees.
    static const std::pair<int, const char*> named[] = {{1, "active"},   {4, "checked"},  {12, "focused"},
                                                        {23, "selected"}, {25, "showing"}, {30, "visible"}};
    QStringList out;
    for (const auto& [bit, name] : named)
        if (bit / 32 < words.size() && (words[bit / 32] >> (bit % 32)) & 1u) out << name;
    return out.join(' ');
}

int printed = 0;
bool onlyShowing = false;

void print(const QDBusConnection& bus, const Reference& element, const QString& above, int depth) {
    if (depth > kMaxDepth || printed >= kMaxElements) return;
    const QString states = statesOf(bus, element);
    if (onlyShowing && !(" " + states + " ").contains(" showing ")) return;
    ++printed;
    QString line = roleOf(bus, element) + " \"" + nameOf(bus, element) + "\"";
    if (!above.isEmpty()) line = above + " / " + line;
    std::printf("%s [%s]\n", line.toUtf8().constData(), states.toUtf8().constData());
    for (const Reference& child : children(bus, element)) print(bus, child, line, depth + 1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    onlyShowing = argc == 3 && std::string(argv[1]) == "--showing";
    if (argc != 2 && !onlyShowing) {
        std::fprintf(stderr, "usage: accessible_tree [--showing] PID\n");
        return 2;
    }
    const uint pid = uint(std::strtoul(argv[argc - 1], nullptr, 10));
    QDBusMessage address = call(QDBusConnection::sessionBus(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                "GetAddress");
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
        std::fprintf(stderr, "accessible_tree: no accessibility bus on the session bus\n");
        return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.arguments().front().toString(), "a11y");
    const Reference desktop{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
    for (const Reference& program : children(bus, desktop)) {
        QDBusMessage owner = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", {program.service});
        if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty() ||
            owner.arguments().front().toUInt() != pid)
            continue;
        for (const Reference& window : children(bus, program)) print(bus, window, {}, 0);
        return 0;
    }
    std::fprintf(stderr, "accessible_tree: no program with process id %u is registered\n", pid);
    return 1;
}

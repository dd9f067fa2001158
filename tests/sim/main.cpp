// zrb_sim_device: a simulated ZRB device for trying the program without hardware.
#include "tests/sim/sim_device.h"
#include "tests/sim/sim_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <ctime>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// "-1", "*" or nothing: any.
bool any_or_number(const QString& text, int max, int& out) {
    // An empty field, "*" and "-1" all become -1, the wildcard. Anything else must parse as an
    // integer from 0 to max, so "256" for a module fails, and "x" fails because toInt clears ok.
    if (text.isEmpty() || text == QLatin1String("*") || text == QLatin1String("-1")) {
        out = -1;
        return true;
    }
    bool ok = false;
    out = text.toInt(&ok);
    return ok && out >= 0 && out <= max;
}

// NAME[:MODULE[:COMMAND[:TIMES]]]
bool parse_fault(const QString& spec, zrb_sim::device& dev, QString& error) {
    const QStringList parts = spec.split(QLatin1Char(':'));
    zrb_sim::fault f;
    int module = -1, command = -1, times = -1;
    // More than four fields, or an unknown first field, rejects the whole spec. For example,
    // "bad_crc:3:*" gives fault bad_crc, module 3, command -1 and times -1, because fields that
    // are not given stay -1.
    if (parts.size() > 4 || !zrb_sim::fault_from_name(parts.at(0), f)) {
        error = QStringLiteral("unknown fault \"%1\"").arg(spec);
        return false;
    }
    // Only the fields that are present are checked: module and command against 0 to 255, and times
    // against 0 to 1000000.
    if ((parts.size() > 1 && !any_or_number(parts.at(1), 255, module)) ||
        (parts.size() > 2 && !any_or_number(parts.at(2), 255, command)) ||
        (parts.size() > 3 && !any_or_number(parts.at(3), 1000000, times))) {
        error = QStringLiteral("bad fault \"%1\"").arg(spec);
        return false;
    }
    // Each repeated --fault calls set_fault once, in command-line order.
    dev.set_fault(f, module, command, times);
    return true;
}

// N:NAME, the fault on the answer to every N-th request frame.
bool parse_every(const QString& spec, zrb_sim::device& dev, QString& error) {
    const int colon = spec.indexOf(QLatin1Char(':'));
    bool ok = false;
    // With no colon, indexOf gives -1 and left(-1) returns the whole string, so only the colon < 0
    // test below rejects a spec such as "5".
    const int n = spec.left(colon).toInt(&ok);
    zrb_sim::fault f;
    if (colon < 0 || !ok || n < 1 || !zrb_sim::fault_from_name(spec.mid(colon + 1), f)) {
        error = QStringLiteral("bad --fault-every \"%1\"").arg(spec);
        return false;
    }
    // The schedule gets a zero-based frame index, and adding one makes the count start at one.
    // With n=3 it fires on indexes 2, 5 and 8, and returns nullopt for every other frame.
    dev.set_frame_schedule([n, f](quint64 index) -> std::optional<zrb_sim::fault> {
        if ((index + 1) % quint64(n) == 0)
            return f;
        return std::nullopt;
    });
    return true;
}

QString hex(const QByteArray& b) {
    return QString::fromLatin1(b.toHex(' '));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zrb_sim_device"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated ZRB device. Without --tcp or --pty it listens on TCP port 9090 with protocol 0.\n"
        "Faults: no_answer, late, wrong_length, refuse, duplicate, bad_crc, split, wrong_address."));
    parser.addHelpOption();
    const QCommandLineOption tcp_opt(QStringLiteral("tcp"),
                                     QStringLiteral("Listen on 127.0.0.1:<port> (0: any free port)."),
                                     QStringLiteral("port"));
    const QCommandLineOption protocol_opt(
        QStringLiteral("protocol"), QStringLiteral("TCP frame: 0 serial frame, 1 header frame (default 0)."),
        QStringLiteral("0|1"), QStringLiteral("0"));
    const QCommandLineOption pty_opt(QStringLiteral("pty"),
                                     QStringLiteral("Open a pseudo-terminal serial line."));
    const QCommandLineOption profile_opt(QStringLiteral("profile"),
                                         QStringLiteral("Device profile (JSON); default: the demo device."),
                                         QStringLiteral("file"));
    const QCommandLineOption address_opt(QStringLiteral("address"),
                                         QStringLiteral("Device address (default 247)."), QStringLiteral("n"),
                                         QStringLiteral("247"));
    const QCommandLineOption fault_opt(
        QStringLiteral("fault"),
        QStringLiteral("Fault switch NAME[:MODULE[:COMMAND[:TIMES]]] (* = any); may be repeated."),
        QStringLiteral("spec"));
    const QCommandLineOption every_opt(
        QStringLiteral("fault-every"),
        QStringLiteral("N:NAME, the fault on the answer to every N-th request."), QStringLiteral("spec"));
    const QCommandLineOption delay_opt(
        QStringLiteral("answer-delay"),
        QStringLiteral("Answer each TCP request this many milliseconds after it came in (default 0)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption verbose_opt(QStringLiteral("verbose"),
                                         QStringLiteral("Print every request and answer."));
    const QCommandLineOption sent_times_opt(
        QStringLiteral("sent-times"),
        QStringLiteral("Print \"sent CONNECTION NANOSECONDS\" when each TCP answer has left, on the system's "
                       "monotonic clock."));
    parser.addOptions({tcp_opt, protocol_opt, pty_opt, profile_opt, address_opt, fault_opt, every_opt,
                       delay_opt, verbose_opt, sent_times_opt});
    parser.process(app);

    // Every setup error goes to stderr with the program name in front and ends the program with
    // status 2.
    auto fail = [](const QString& text) {
        std::fputs(qPrintable(QStringLiteral("zrb_sim_device: ") + text + QLatin1Char('\n')), stderr);
        return 2;
    };

    zrb_sim::device_profile profile;
    if (parser.isSet(profile_opt)) {
        QString error;
        if (!zrb_sim::device_profile::load(parser.value(profile_opt), profile, &error))
            return fail(error);
    } else {
        profile = zrb_sim::device_profile::demo();
    }

    bool ok = false;
    const int protocol = parser.value(protocol_opt).toInt(&ok);
    // toInt leaves ok false for text such as "x", which is then reported the same way as an
    // out-of-range number.
    if (!ok || (protocol != 0 && protocol != 1))
        return fail(QStringLiteral("--protocol must be 0 or 1"));
    const int address = parser.value(address_opt).toInt(&ok);
    if (!ok || address < 0 || address > 255)
        return fail(QStringLiteral("--address must be 0 to 255"));

    const int answer_delay = parser.value(delay_opt).toInt(&ok);
    if (!ok || answer_delay < 0 || answer_delay > 10000)
        return fail(QStringLiteral("--answer-delay must be 0 to 10000"));

    zrb_sim::device dev(profile);
    zrb_sim::install_behaviours(dev);
    dev.set_recording(false); // nobody reads the record here; it would only grow
    QString error;
    // Faults and the schedule are installed before any server opens, so the first request already
    // meets them.
    for (const QString& spec : parser.values(fault_opt))
        if (!parse_fault(spec, dev, error))
            return fail(error);
    if (parser.isSet(every_opt) && !parse_every(parser.value(every_opt), dev, error))
        return fail(error);
    if (parser.isSet(verbose_opt))
        dev.set_observer([](const QByteArray& request, const QByteArray& answer) {
            say(QStringLiteral("-> %1").arg(hex(request)));
            say(answer.isEmpty() ? QStringLiteral("<- (no answer)")
                                 : QStringLiteral("<- %1").arg(hex(answer)));
        });

    // model_code is optional; when it is absent the line says "not supported" instead of a number.
    say(QStringLiteral("device: model %1, %2 modules")
            .arg(profile.model_code ? QString::number(*profile.model_code) : QStringLiteral("not supported"))
            .arg(dev.module_count()));

    // Both servers are built on the same device, but only the ones chosen below are configured and
    // opened.
    zrb_sim::tcp_server tcp(dev, protocol);
    zrb_sim::pty_server pty(dev);
    const bool want_pty = parser.isSet(pty_opt);
    // TCP runs when --tcp is given or when --pty is not. So --pty alone gives only the serial
    // line, no option gives TCP on 9090, and --tcp with --pty gives both.
    const bool want_tcp = parser.isSet(tcp_opt) || !want_pty;
    if (want_tcp) {
        // Port 0 passes the range check and lets listen choose a free port; the line printed
        // afterwards reports the chosen port through tcp.port().
        const int port = parser.isSet(tcp_opt) ? parser.value(tcp_opt).toInt(&ok) : 9090;
        if ((parser.isSet(tcp_opt) && !ok) || port < 0 || port > 65535)
            return fail(QStringLiteral("--tcp needs a port number"));
        tcp.set_address(quint8(address));
        tcp.set_answer_delay(answer_delay);
        if (parser.isSet(sent_times_opt))
            tcp.set_sent_observer([](int connection, const QByteArray&) {
                // The time is monotonic seconds times 1000000000 plus nanoseconds, computed in 64
                // bits. For example, 12 s and 5 ns prints 12000000005.
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                say(QStringLiteral("sent %1 %2")
                        .arg(connection)
                        .arg(qint64(now.tv_sec) * 1000000000 + now.tv_nsec));
            });
        if (!tcp.listen(quint16(port)))
            return fail(QStringLiteral("cannot listen on port %1: %2").arg(port).arg(tcp.error_string()));
        say(QStringLiteral("listening on 127.0.0.1:%1 (protocol %2)").arg(tcp.port()).arg(protocol));
    }
    if (want_pty) {
        pty.set_address(quint8(address));
        if (!pty.open())
            return fail(QStringLiteral("cannot open a pseudo-terminal"));
        say(QStringLiteral("serial device: %1").arg(pty.path()));
    }
    // From here the event loop serves requests until the process is ended.
    return app.exec();
}

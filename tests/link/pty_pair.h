/*
 * Opens a pseudo-terminal pair in raw mode so a test can play a serial device on the master side
 * while the code under test opens the slave by name; the destructor closes whichever descriptors
 * are open.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal pair: the program opens `slave_name` as its serial port,
// the test plays the device on `master`.
struct pty_pair {
    int master = -1;
    int slave = -1;
    QString slave_name;

    bool open() {
        char name[128] = {};
        termios tio{};
        cfmakeraw(&tio);
        if (openpty(&master, &slave, name, &tio, nullptr) != 0)
            return false;
        slave_name = QString::fromLocal8Bit(name);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        return true;
    }
    ~pty_pair() {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    bool write(const QByteArray& bytes) const {
        return ::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    QByteArray read_all() const {
        QByteArray out;
        char buf[512];
        for (;;) {
            // The master is non-blocking, so once nothing is queued read fails or returns 0 and
            // the loop ends with what had arrived so far.
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, int(n));
        }
        return out;
    }
};

#pragma once

#include <QEvent>
#include <QObject>

namespace zrb_test {

// Counts the events of one type (paints, layout requests, window passes) that reach the objects
// it watches.
class event_count : public QObject {
public:
    explicit event_count(QEvent::Type type) : type(type) {}
    void watch(QObject* object) { object->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == type;
        return false;
    }

private:
    const QEvent::Type type;
};

} // namespace zrb_test

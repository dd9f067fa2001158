#pragma once

#include <QObject>

// Lets one slot serve a row of check boxes made at run time: the wrapper of box i re-emits the
// box's click with i. It has no parent; its creator keeps and deletes it.
//
//   auto* w = new checkbox_wrapper(i);
//   connect(box, &QCheckBox::clicked, w, &checkbox_wrapper::toggle_callback);
//   connect(w, &checkbox_wrapper::execute_cmd, this, &my_wnd::output_set_by_user);
class checkbox_wrapper : public QObject {
    Q_OBJECT
public:
    explicit checkbox_wrapper(qint32 id) : QObject(nullptr), checkbox_id(id) {}

    qint32 get_id() const { return checkbox_id; }

public slots:
    void toggle_callback(bool _state) { emit execute_cmd(checkbox_id, _state); }

signals:
    void execute_cmd(int checkbox_id, bool _state);

private:
    qint32 checkbox_id;
};

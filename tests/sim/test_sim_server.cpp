#include <QtTest>
class test_sim_server : public QObject {
    Q_OBJECT
};
QTEST_GUILESS_MAIN(test_sim_server)
#include "test_sim_server.moc"

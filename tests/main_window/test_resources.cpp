// The compiled-in pictures and style sheet: paths, picture sizes and formats, storage.
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QResource>
#include <QtTest>

class test_resources : public QObject {
    Q_OBJECT

private slots:
    // Registers the zrb_demo resource compiled into the binary, so every ":/" path below can be
    // opened; cleanupTestCase undoes this.
    void initTestCase() { Q_INIT_RESOURCE(zrb_demo); }

    // Each row gives a resource path, its expected pixel size, and whether the resource entry is
    // stored zlib-compressed. Here the BMP pictures are compressed and the PNG ones are not.
    void pictures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compressed");
        const QString zod41m = QStringLiteral(":/ZOD41M/images/ZOD41M/");
        QTest::newRow("zod41m panel") << zod41m + "front_panel.bmp" << QSize(1058, 468) << true;
        QTest::newRow("delta key") << zod41m + "delta_btn.bmp" << QSize(155, 119) << true;
        QTest::newRow("abs key") << zod41m + "abs_btn.bmp" << QSize(154, 119) << true;
        QTest::newRow("zero key") << zod41m + "zero_btn.bmp" << QSize(154, 119) << true;
        QTest::newRow("up key") << zod41m + "up_btn.bmp" << QSize(122, 83) << true;
        QTest::newRow("down key") << zod41m + "down_btn.bmp" << QSize(122, 83) << true;
        QTest::newRow("menu key") << zod41m + "menu_btn.bmp" << QSize(122, 83) << true;
        QTest::newRow("zod72_03 panel")
            << ":/ZOD-72-03P/images/ZOD72-03P/front_panel.png" << QSize(379, 755) << false;
        QTest::newRow("calculator icon") << ":/Icons/images/Icons/calculator.png" << QSize(64, 64) << false;
    }
    void pictures() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(bool, compressed);
        QResource resource(path);
        QVERIFY(resource.isValid());
        QCOMPARE(resource.compressionAlgorithm(),
                 compressed ? QResource::ZlibCompression : QResource::NoCompression);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (path.endsWith(QLatin1String(".bmp"))) {
            QVERIFY(bytes.startsWith("BM"));
            // In a BMP header, bytes 28 and 29 hold bits per pixel, little-endian. For example,
            // 0x18 followed by 0x00 gives 24.
            QCOMPARE(int(quint8(bytes.at(28))) | int(quint8(bytes.at(29))) << 8, 24); // bits per pixel
        } else {
            // These are the eight signature bytes every PNG file starts with.
            QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        }
        // The reader takes its size from the header without decoding; comparing it and the decoded
        // image against the row catches a header that disagrees with the pixels.
        QImageReader reader(path);
        QCOMPARE(reader.size(), size);
        const QImage image = reader.read();
        QCOMPARE(image.size(), size);
        // Drawn, not blank.
        QVERIFY(image.pixel(size.width() / 2, size.height() / 2) != image.pixel(size.width() - 1, 0) ||
                image.pixel(size.width() / 3, size.height() / 3) != image.pixel(0, 0));
    }

    void style_sheet() {
        const QString path = QStringLiteral(":/styles/TELVO.stylesheet");
        QCOMPARE(QResource(path).compressionAlgorithm(), QResource::NoCompression);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The size is counted in bytes of the stored text, so any edit to the sheet changes it.
        QCOMPARE(file.size(), qint64(852));

        const QRegularExpressionMatch comment =
            QRegularExpression(QStringLiteral("^/\\*(.*?)\\*/"),
                               QRegularExpression::DotMatchesEverythingOption)
                .match(text);
        QVERIFY(comment.hasMatch());
        // The \b rejects a # followed by more than six hex digits, so only six-digit colours
        // count.
        QCOMPARE(comment.captured(1).count(QRegularExpression(QStringLiteral("#[0-9a-fA-F]{6}\\b"))), 5);

        // Only the text after the comment is searched, so selectors written inside the comment are
        // not taken for rules.
        const QString rules = text.mid(comment.capturedEnd());
        auto block = [&](const QString& selector) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("(^|\\n)") + QRegularExpression::escape(selector) +
                                   QStringLiteral("\\s*\\{([^}]*)\\}"))
                    .match(rules);
            return m.hasMatch() ? m.captured(2).simplified() : QStringLiteral("<none>");
        };
        QCOMPARE(block(QStringLiteral("*")), QString());
        const QString group = block(QStringLiteral("QGroupBox"));
        QVERIFY2(group.contains(QLatin1String("margin-top: 6px;")), qPrintable(group));
        QVERIFY2(group.contains(QRegularExpression(QStringLiteral("border: 1px solid [^;]+;"))),
                 qPrintable(group));
        const QString title = block(QStringLiteral("QGroupBox::title"));
        QVERIFY2(title.contains(QLatin1String("top: -7px;")), qPrintable(title));
        QVERIFY2(title.contains(QLatin1String("left: 7px;")), qPrintable(title));
    }

    // The program releases the resources at exit; afterwards nothing of them is left registered.
    void cleanupTestCase() {
        // After cleanup, paths from the resource no longer resolve, so QFile::exists returns
        // false.
        Q_CLEANUP_RESOURCE(zrb_demo);
        QVERIFY(!QFile::exists(QStringLiteral(":/styles/TELVO.stylesheet")));
        QVERIFY(!QFile::exists(QStringLiteral(":/ZOD41M/images/ZOD41M/front_panel.bmp")));
    }
};

QTEST_MAIN(test_resources)
#include "test_resources.moc"

/*
 * Implements the process-wide skin resource store: the skin folder, the id-to-file index, the
 * language tables and lazily filled image, drawing and source caches. Files are read whole through
 * readSkinFile, capped at kMaxSkinFile. setResourcePath must come before loadResourceIndex, since
 * the index file and every relative path are prefixed with path_. resolve maps index ids and
 * relative paths to full paths for the loaders. release empties the index, tables and caches.
 */
#include "ui/Resources.h"

#include "platform/FileAccess.h"
#include "platform/Trace.h"
#include "ui/Control.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QWidget>
#include <QXmlStreamReader>

namespace q9::ui {

namespace {

void traceXmlError(const QString& file, const QXmlStreamReader& xml)
{
    trace(QStringLiteral("皮肤文件错误 %1:%2: %3").arg(file).arg(xml.lineNumber()).arg(xml.errorString()).toStdString());
}

// toInt gives 0 for a missing or non-numeric size, which is replaced by 12. The style flags are
// set only by the exact value "true".
FontSpec fontFrom(const QXmlStreamAttributes& a)
{
    FontSpec f;
    f.family = a.value(QLatin1String("name")).toString();
    f.pixelSize = a.value(QLatin1String("size")).toInt();
    if (f.pixelSize <= 0)
        f.pixelSize = 12;
    f.bold = a.value(QLatin1String("bold")) == QLatin1String("true");
    f.italic = a.value(QLatin1String("italic")) == QLatin1String("true");
    f.underline = a.value(QLatin1String("underline")) == QLatin1String("true");
    return f;
}


} // namespace

Resources& Resources::instance()
{
    static Resources r;
    return r;
}

// On Windows the wide path keeps non-ASCII names intact; elsewhere encodeName gives the local
// 8-bit encoding. Any status other than Ok returns false and leaves bytes untouched.
bool readSkinFile(const QString& path, QByteArray* bytes)
{
#ifdef _WIN32
    const std::filesystem::path p(path.toStdWString());
#else
    const std::filesystem::path p(QFile::encodeName(path).toStdString());
#endif
    FileContent c = ReadRegularFile(p, size_t(kMaxSkinFile));
    if (c.status != FileStatus::Ok)
        return false;
    *bytes = QByteArray(c.bytes.data(), qsizetype(c.bytes.size()));
    return true;
}

void Resources::setResourcePath(const QString& skinFolder)
{
    path_ = skinFolder;
    // The trailing slash lets path_ + file join directly, e.g. "skin" becomes "skin/"; an empty
    // path stays empty.
    if (!path_.isEmpty() && !path_.endsWith('/'))
        path_ += '/';
}

bool Resources::loadResourceIndex(const QString& file)
{
    QByteArray bytes;
    // The index file itself is not looked up through resolve, only prefixed with the skin folder.
    if (!readSkinFile(path_ + file, &bytes))
        return false;
    QXmlStreamReader xml(bytes);
    // The root element is entered without checking its name. Entries lacking an id or a file are
    // skipped, and a repeated id replaces the earlier entry. Entries are added to index_ without
    // clearing it.
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            const QString target = xml.attributes().value(QLatin1String("file")).toString();
            if (!id.isEmpty() && !target.isEmpty())
                index_.insert(id, target);
            xml.skipCurrentElement();
        }
    }
    // Entries read before the error stay in the index.
    if (xml.hasError()) {
        traceXmlError(file, xml);
        return false;
    }
    return true;
}

QString Resources::resolve(const QString& idOrPath) const
{
    // A name not in the index is used as a path. For example "img\a.png" becomes "img/a.png" under
    // the skin folder.
    QString p = index_.value(idOrPath, idOrPath);
    p.replace('\\', '/');
    if (QFileInfo(p).isAbsolute())
        return p;
    return path_ + p;
}

// Parses into local tables and commits them only when the whole file parses, so a failed load
// keeps the previous language. It does not call reloadText.
bool Resources::loadLanguage(const QString& file)
{
    QByteArray bytes;
    if (!readSkinFile(resolve(file), &bytes)) {
        trace(QStringLiteral("语言文件无法打开: %1").arg(file).toStdString());
        return false;
    }
    QHash<QString, QString> texts;
    QMap<int, FontSpec> fonts;
    QXmlStreamReader xml(bytes);
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("Text")) {
                const QString id = a.value(QLatin1String("id")).toString();
                // readElementText consumes the end tag, so no skip follows. A repeated id keeps
                // the later text.
                texts.insert(id, xml.readElementText());
            } else if (xml.name() == QLatin1String("Font")) {
                // A non-numeric font id becomes 0.
                fonts.insert(a.value(QLatin1String("id")).toInt(), fontFrom(a));
                xml.skipCurrentElement();
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    if (xml.hasError()) {
        traceXmlError(file, xml);
        return false;
    }
    texts_ = std::move(texts);
    languageFonts_ = std::move(fonts);
    languageFile_ = file;
    return true;
}

QString Resources::text(const QString& id) const
{
    auto it = texts_.constFind(id);
    return it == texts_.constEnd() ? id : it.value();
}

void Resources::reloadText()
{
    // Visits every Control under every top-level widget, so controls in hidden windows are
    // refreshed too.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (Control* c : top->findChildren<Control*>())
            c->textIdsChanged();
}

void Resources::addFont(int id, const FontSpec& style, bool isDefault)
{
    skinFonts_.insert(id, style);
    // The first font added becomes the default until a later one is marked default.
    if (isDefault || defaultFontId_ < 0)
        defaultFontId_ = id;
}

FontSpec Resources::font(int id) const
{
    // The language's font wins over the skin's; an unknown id falls back to the default font.
    if (languageFonts_.contains(id))
        return languageFonts_.value(id);
    if (skinFonts_.contains(id))
        return skinFonts_.value(id);
    return defaultFont();
}

FontSpec Resources::defaultFont() const
{
    // A default id found in neither table yields a default-constructed FontSpec, with pixelSize
    // 12.
    if (defaultFontId_ >= 0)
        return languageFonts_.contains(defaultFontId_) ? languageFonts_.value(defaultFontId_)
                                                       : skinFonts_.value(defaultFontId_);
    return FontSpec{};
}

QString Resources::imagePath(const QString& file) const { return resolve(file); }

// The answer is kept per name, so a file added or removed later is seen only after release. For
// example "power/power.png" missing with "power/power.svg" present gives the SVG; when neither
// exists the name is returned unchanged.
QString Resources::imageSource(const QString& file)
{
    auto it = sources_.constFind(file);
    if (it != sources_.constEnd())
        return it.value();
    QString source = file;
    if (!isSvg(file) && !QFileInfo::exists(imagePath(file))) {
        const int dot = file.lastIndexOf('.');
        const QString svgName = (dot > 0 ? file.left(dot) : file) + QStringLiteral(".svg");
        if (QFileInfo::exists(imagePath(svgName)))
            source = svgName;
    }
    sources_.insert(file, source);
    return source;
}

QImage Resources::image(const QString& file)
{
    auto it = images_.constFind(file);
    if (it != images_.constEnd())
        return it.value();
    // A failed load is cached as a null image, so it is traced once and not retried.
    QImage img(imagePath(file));
    if (img.isNull())
        trace(QStringLiteral("图片无法加载: %1").arg(file).toStdString());
    images_.insert(file, img);
    return img;
}

std::shared_ptr<QSvgRenderer> Resources::svg(const QString& file, bool keep)
{
    auto it = svgs_.constFind(file);
    if (it != svgs_.constEnd())
        return it.value();
    auto r = std::make_shared<QSvgRenderer>(imagePath(file));
    // A drawing that fails to load is stored as null whatever keep says; svgUnreadable relies on
    // this. A valid drawing with keep false is rebuilt on the next call.
    if (!r->isValid()) {
        trace(QStringLiteral("图片无法加载: %1").arg(file).toStdString());
        r.reset();
        keep = true;
    }
    if (keep)
        svgs_.insert(file, r);
    return r;
}

void Resources::release()
{
    // The skin folder and the language name and file are kept.
    index_.clear();
    texts_.clear();
    skinFonts_.clear();
    languageFonts_.clear();
    defaultFontId_ = -1;
    images_.clear();
    svgs_.clear();
    sources_.clear();
    QPixmapCache::clear(); // pictures rendered from the files of this skin
}

} // namespace q9::ui

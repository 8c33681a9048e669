// A Designer plugin for the tests, built only in the build tree: it offers no widget, but while
// Designer runs it reads Designer's own widget box. Once the box holds the group "QV Addition"
// with its entries (checked each time the event loop is idle a moment, with no guessed wait),
// it writes what the group lists to the file QV_PROBE_OUT, one line each:
//   group QV Addition
//   entry <name> icon=<yes|no> enabled=<yes|no> tooltip=<tooltip>
// then, when QV_PROBE_PICTURE names a file, saves a picture of the widget box there with the
// other groups folded, and quits Designer. Without QV_PROBE_OUT it does nothing.
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>

#include <algorithm>

namespace {

const QString Group = QStringLiteral("QV Addition");

class TWidgetBoxProbe final : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)
public:
  TWidgetBoxProbe() {
    Out_ = qEnvironmentVariable("QV_PROBE_OUT");
    Picture_ = qEnvironmentVariable("QV_PROBE_PICTURE");
    if (Out_.isEmpty())
      return;
    connect(&Poll_, &QTimer::timeout, this, [this] { Check(); });
    Poll_.start(50);
  }
  QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return {}; }

private:
  // The group's item in Designer's widget box and the view listing its entries, once there.
  bool Find(QTreeWidget*& Tree, QTreeWidgetItem*& Item, QAbstractItemView*& Entries) const {
    for (QWidget* widget : QApplication::allWidgets()) {
      auto* tree = qobject_cast<QTreeWidget*>(widget);
      if (tree == nullptr)
        continue;
      for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        if (item->text(0) != Group || item->childCount() == 0)
          continue;
        auto* view = qobject_cast<QAbstractItemView*>(tree->itemWidget(item->child(0), 0));
        if (view == nullptr || view->model() == nullptr || view->model()->rowCount() == 0)
          continue;
        Tree = tree;
        Item = item;
        Entries = view;
        return true;
      }
    }
    return false;
  }

  void Check() {
    QTreeWidget* tree = nullptr;
    QTreeWidgetItem* item = nullptr;
    QAbstractItemView* entries = nullptr;
    if (!Find(tree, item, entries))
      return;
    if (!Folded_) {
      // Only the group open and at the top; the picture is taken on the next round, once the
      // box has laid itself out again.
      for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setExpanded(tree->topLevelItem(i) == item);
      tree->scrollToItem(item, QAbstractItemView::PositionAtTop);
      Folded_ = true;
      return;
    }
    Poll_.stop();
    QFile file(Out_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
      QTextStream out(&file);
      out << "group " << item->text(0) << '\n';
      const QAbstractItemModel& model = *entries->model();
      for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        out << "entry " << index.data(Qt::DisplayRole).toString()
            << " icon=" << (index.data(Qt::DecorationRole).isNull() ? "no" : "yes")
            << " enabled=" << ((model.flags(index) & Qt::ItemIsEnabled) ? "yes" : "no")
            << " tooltip=" << index.data(Qt::ToolTipRole).toString() << '\n';
      }
    }
    if (!Picture_.isEmpty()) {
      // The box from its top to a little below the group's last entry.
      QWidget* box = tree->parentWidget() != nullptr ? tree->parentWidget() : tree;
      const QModelIndex last = entries->model()->index(entries->model()->rowCount() - 1, 0);
      const QRect lastRect = entries->visualRect(last);
      const int bottom =
          entries->viewport()->mapTo(box, QPoint(0, lastRect.bottom())).y() + lastRect.height();
      box->grab(QRect(0, 0, box->width(), std::min(bottom, box->height()))).save(Picture_);
    }
    file.close();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  }

  QString Out_;
  QString Picture_;
  QTimer Poll_;
  bool Folded_ = false;
};

} // namespace

#include "WidgetBoxProbe.moc"

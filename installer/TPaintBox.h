// The component library's paint box: a control that draws nothing of its
// own and hands its painting to a handler; its Tag is free for the owner.
#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <functional>

class TPaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}

  int Tag = 0;
  QColor FontColor = Qt::black;
  std::function<void(TPaintBox& Sender, QPainter& Canvas)> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

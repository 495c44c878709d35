#pragma once

#include <QByteArray>
#include <QStringList>

// A built search: the statement text and the values of its placeholders in
// placeholder order. Value k belongs to placeholder k (":k" or the k-th "?",
// counted from 0) and is bound as text at SQLite parameter position k+1.
struct TSearchStatement {
  QByteArray query;  // ASCII only
  QStringList parameters;

  bool operator==(const TSearchStatement&) const = default;
};

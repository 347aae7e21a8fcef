#pragma once

#include <QPainter>
#include <QPixmap>
#include <QSize>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// Pictures of a control's part by the look they show, the most recently used
// kept: a part drawn again in a look it had is put back instead of drawn
// anew. Look is compared whole, so it holds all that the drawing reads.
template <typename Look, int Most>
class KeptPictures
{
public:
    // The picture of look: the kept one, or one drawn now (of size, at the
    // pixel ratio, on a transparent ground) and kept.
    const QPixmap &Of(const Look &look, QSize size, qreal pixelRatio, const std::function<void(QPainter &)> &draw)
    {
        auto found = std::find_if(m_kept.begin(), m_kept.end(), [&](const auto &kept) { return kept.first == look; });
        if (found != m_kept.end()) {
            std::rotate(found, found + 1, m_kept.end());
            return m_kept.back().second;
        }
        if (int(m_kept.size()) >= Most)
            m_kept.erase(m_kept.begin());
        QPixmap pixmap(size * pixelRatio);
        pixmap.setDevicePixelRatio(pixelRatio);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            draw(painter);
        }
        ++m_draws;
        m_kept.emplace_back(look, std::move(pixmap));
        return m_kept.back().second;
    }
    void Clear() { m_kept.clear(); }
    // How many pictures were drawn anew; for the tests.
    int DrawCount() const { return m_draws; }

private:
    // The most recently used last.
    std::vector<std::pair<Look, QPixmap>> m_kept;
    int m_draws = 0;
};

/*
 * Checks that an install point hands out the service of the newest installation still alive, in
 * whatever order installations end. Building an Installation puts a service in use, and destroying
 * or releasing it takes it out again. That state is shared by all code naming the same types, so
 * both tests leave the point empty.
 */
#include "platform/install_point.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace lumen {
namespace {

struct Service {
    int id = 0;
};
struct OtherTag {};

TEST(InstallPoint, TheNewestLivingInstallationIsInUseWhicheverGoesFirst) {
    using Point = InstallPoint<Service>;
    EXPECT_EQ(Point::Get(), nullptr);
    Service outer{1}, inner{2}, third{3};
    {
        Point::Installation a(outer);
        EXPECT_EQ(Point::Get(), &outer);
        std::optional<Point::Installation> b(std::in_place, inner);
        EXPECT_EQ(Point::Get(), &inner);
        {
            Point::Installation c(third);
            EXPECT_EQ(Point::Get(), &third);
            b.reset();  // an older one goes first: the newest stays
            EXPECT_EQ(Point::Get(), &third);
        }
        // Both newer installations are gone by now, so use falls back to outer and not to inner,
        // whose installation ended while third was in use.
        EXPECT_EQ(Point::Get(), &outer);
        a.Release();
        EXPECT_EQ(Point::Get(), nullptr);
    }  // a released installation does nothing more when it goes
    EXPECT_EQ(Point::Get(), nullptr);
    EXPECT_EQ((InstallPoint<Service, OtherTag>::Get()), nullptr) << "a tag is a point of its own";
}

TEST(InstallPoint, ASharedServiceOutlivesItsInstallationWhileItIsHeld) {
    using Point = InstallPoint<Service>;
    auto service = std::make_shared<Service>(Service{7});
    std::weak_ptr<Service> watch = service;
    std::shared_ptr<Service> held;
    {
        Point::Installation installed(std::move(service));
        // Once the installation ends, this copy is the last owner, so resetting it expires watch.
        held = Point::Shared();
    }
    EXPECT_EQ(Point::Shared(), nullptr);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->id, 7);
    held.reset();
    EXPECT_TRUE(watch.expired());

    Point::Installation none(std::shared_ptr<Service>{});
    EXPECT_EQ(Point::Get(), nullptr) << "installing nothing installs nothing";
}

}  // namespace
}  // namespace lumen

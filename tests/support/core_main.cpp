/*
 * Builds the Qt core application, prepares the test environment, then lets Google Test take its
 * flags and run every test.
 */
#include "test_env.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    prepare_test_environment();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

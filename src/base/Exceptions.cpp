/*
 * Finds an exception's message by rethrowing it and matching its type, with a fixed text for types
 * outside std::exception.
 */
#include "Exceptions.h"

std::string ExceptionMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// filled by the application

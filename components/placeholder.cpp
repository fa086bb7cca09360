// filled by the kit
